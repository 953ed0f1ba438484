# hushden_deps: everything the units and backends use from outside (see README).
add_library(hushden_deps INTERFACE)
find_package(Threads REQUIRED)
target_link_libraries(hushden_deps INTERFACE Threads::Threads)

if(HUSHDEN_DEPS_DIR)
  # Built from Debian's sources, prepared by scripts/lib/common.sh.
  add_library(sqlite3_static STATIC ${HUSHDEN_DEPS_DIR}/sqlite/sqlite3.c)
  target_include_directories(sqlite3_static PUBLIC ${HUSHDEN_DEPS_DIR}/sqlite)
  # Built small: the program's code is mapped from its file, and under Wine every page
  # of it that start-up comes near counts in the working set. Only what the history
  # uses is kept (no JSON functions, no deprecated or shared-cache calls).
  target_compile_definitions(sqlite3_static PRIVATE SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION
    SQLITE_DQS=0 SQLITE_DEFAULT_FOREIGN_KEYS=0 SQLITE_OMIT_JSON SQLITE_DEFAULT_MEMSTATUS=0
    SQLITE_OMIT_DEPRECATED SQLITE_OMIT_SHARED_CACHE SQLITE_OMIT_PROGRESS_CALLBACK SQLITE_OMIT_DECLTYPE
    SQLITE_OMIT_COMPLETE SQLITE_OMIT_GET_TABLE SQLITE_OMIT_TCL_VARIABLE SQLITE_DEFAULT_PCACHE_INITSZ=0)
  set(DEPS_PROFILING $<$<BOOL:${HUSHDEN_PROFILE_STARTUP}>:-finstrument-functions>)
  set_target_properties(sqlite3_static PROPERTIES COMPILE_OPTIONS
    "-w;-Os;-ffunction-sections;-fdata-sections;${DEPS_PROFILING}")

  add_library(utf8proc_static STATIC ${HUSHDEN_DEPS_DIR}/utf8proc/utf8proc.c)
  target_include_directories(utf8proc_static PUBLIC ${HUSHDEN_DEPS_DIR}/utf8proc)
  target_compile_definitions(utf8proc_static PUBLIC UTF8PROC_STATIC)
  set_target_properties(utf8proc_static PROPERTIES COMPILE_OPTIONS
    "-w;-ffunction-sections;-fdata-sections;${DEPS_PROFILING}")

  target_include_directories(hushden_deps INTERFACE ${HUSHDEN_DEPS_DIR}/include
    ${HUSHDEN_DEPS_DIR}/include/stb)
  target_link_libraries(hushden_deps INTERFACE sqlite3_static utf8proc_static)
elseif(MSVC OR DEFINED VCPKG_TOOLCHAIN)
  # A Windows developer's build through vcpkg (vcpkg.json lists the same libraries).
  find_package(unofficial-sqlite3 CONFIG REQUIRED)
  find_package(nlohmann_json CONFIG REQUIRED)
  find_package(utf8proc CONFIG REQUIRED)
  find_path(STB_INCLUDE_DIRS "stb_image.h" REQUIRED)
  target_include_directories(hushden_deps INTERFACE ${STB_INCLUDE_DIRS})
  target_link_libraries(hushden_deps INTERFACE unofficial::sqlite3::sqlite3
    nlohmann_json::nlohmann_json utf8proc)
else()
  find_package(SQLite3 REQUIRED)
  find_package(nlohmann_json REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
  find_path(STB_INCLUDE_DIRS "stb_image.h" PATH_SUFFIXES stb REQUIRED)
  target_include_directories(hushden_deps INTERFACE ${STB_INCLUDE_DIRS})
  target_link_libraries(hushden_deps INTERFACE SQLite::SQLite3 nlohmann_json::nlohmann_json
    PkgConfig::UTF8PROC OpenSSL::Crypto)
endif()
