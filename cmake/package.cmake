# Hushden.exe and the packaged folder: build/win/Hushden/Hushden.exe with _internal/
# beside it. The development build (bin/Hushden.exe) has its icons in bin/icons.

# The door frames are drawn at build time by a small generator built for the host.
find_program(HOST_CXX NAMES c++ g++ clang++ REQUIRED)
set(DOORGEN ${CMAKE_BINARY_DIR}/host/doorgen)
set(DOOR_DIR ${CMAKE_BINARY_DIR}/doors)
set(DOOR_ICONS)
foreach(i 1 2 3 4 5)
  list(APPEND DOOR_ICONS ${DOOR_DIR}/door${i}.ico)
endforeach()
set(HUSHDEN_APP_ICON ${DOOR_DIR}/hushden.ico)
add_custom_command(
  OUTPUT ${DOOR_ICONS} ${HUSHDEN_APP_ICON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host ${DOOR_DIR}
  COMMAND ${HOST_CXX} -std=c++20 -O2 ${CMAKE_SOURCE_DIR}/tools/doorgen/doorgen.cpp -o ${DOORGEN}
  COMMAND ${DOORGEN} ${DOOR_DIR}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/doorgen/doorgen.cpp
  COMMENT "Drawing the door frames")
add_custom_target(door_icons DEPENDS ${DOOR_ICONS} ${HUSHDEN_APP_ICON})

configure_file(${CMAKE_SOURCE_DIR}/src/app/resources/hushden.rc.in ${CMAKE_BINARY_DIR}/hushden.rc @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/hushden.rc PROPERTIES OBJECT_DEPENDS "${HUSHDEN_APP_ICON}")

add_executable(Hushden WIN32 ${CMAKE_SOURCE_DIR}/src/app/main.cpp ${CMAKE_BINARY_DIR}/hushden.rc)
target_link_libraries(Hushden PRIVATE hushden_real)
# Sections aligned to the page in the file (as in memory) let the loader map the
# executable instead of reading it whole into private memory.
set(IMAGE_ALIGNMENT -Wl,--file-alignment=0x1000 -Wl,--section-alignment=0x1000)
target_link_options(Hushden PRIVATE ${IMAGE_ALIGNMENT} -Wl,-Map,${CMAKE_BINARY_DIR}/Hushden.map)
# The code and read-only data start-up uses are laid out together, apart from the
# rest: under Wine every page that start-up comes near counts in the working set,
# and the linker otherwise orders functions by name. tools/startup-profile makes the list.
set(STARTUP_ORDER ${CMAKE_SOURCE_DIR}/cmake/startup-order.ld)
if(MINGW AND EXISTS ${STARTUP_ORDER} AND NOT HUSHDEN_PROFILE_STARTUP)
  target_link_options(Hushden PRIVATE -Wl,-T,${STARTUP_ORDER})
  set_property(TARGET Hushden APPEND PROPERTY LINK_DEPENDS ${STARTUP_ORDER})
  # The same program laid out the same, with the start-up recorder noting which code
  # pages run (it is not instrumented): tools/startup-profile keeps in the start-up
  # section only the library code an everyday start runs. Built only when asked for.
  add_executable(HushdenPages WIN32 EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/src/app/main.cpp
    ${CMAKE_BINARY_DIR}/hushden.rc ${CMAKE_SOURCE_DIR}/tools/startup-profile/recorder.c)
  target_link_libraries(HushdenPages PRIVATE hushden_real)
  target_link_options(HushdenPages PRIVATE ${IMAGE_ALIGNMENT} -Wl,-Map,${CMAKE_BINARY_DIR}/HushdenPages.map
    -Wl,-T,${STARTUP_ORDER})
  set_property(TARGET HushdenPages APPEND PROPERTY LINK_DEPENDS ${STARTUP_ORDER})
  add_dependencies(HushdenPages door_icons)
endif()
if(HUSHDEN_PROFILE_STARTUP)
  target_sources(Hushden PRIVATE ${CMAKE_SOURCE_DIR}/tools/startup-profile/recorder.c)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/tools/startup-profile/recorder.c PROPERTIES
    COMPILE_OPTIONS "-fno-instrument-functions")
endif()
add_dependencies(Hushden door_icons)

set(PACKAGE_DIR ${CMAKE_BINARY_DIR}/Hushden)
# The package's mark in its resource folder: uninstalling takes a resource folder
# whole only when it carries this file.
set(PACKAGE_MARKER_FILE ${CMAKE_BINARY_DIR}/hushden-package.txt)
file(WRITE ${PACKAGE_MARKER_FILE} "Hushden ${PROJECT_VERSION}: this folder and everything in it belong to Hushden.\n")
add_custom_command(TARGET Hushden POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin/icons ${PACKAGE_DIR}/_internal/icons
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${DOOR_ICONS} ${CMAKE_BINARY_DIR}/bin/icons/
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${DOOR_ICONS} ${PACKAGE_DIR}/_internal/icons/
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PACKAGE_MARKER_FILE} ${PACKAGE_DIR}/_internal/
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Hushden> ${PACKAGE_DIR}/Hushden.exe
  COMMENT "Packaging Hushden")

# The desktop's watchdog: a program of its own beside Hushden.exe, built from the
# system's libraries alone so that it costs next to nothing while it waits.
add_executable(HushdenWatchdog WIN32 ${CMAKE_SOURCE_DIR}/src/watchdog/main.cpp)
target_compile_options(HushdenWatchdog PRIVATE -municode)
if(HUSHDEN_PROFILE_STARTUP)
  # Only Hushden.exe carries the start-up recorder.
  target_compile_options(HushdenWatchdog PRIVATE -fno-instrument-functions)
endif()
target_link_options(HushdenWatchdog PRIVATE -municode)
target_link_libraries(HushdenWatchdog PRIVATE shell32)
add_custom_command(TARGET HushdenWatchdog POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PACKAGE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:HushdenWatchdog> ${PACKAGE_DIR}/HushdenWatchdog.exe
  COMMENT "Packaging the watchdog")
add_dependencies(Hushden HushdenWatchdog)
