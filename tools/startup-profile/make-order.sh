#!/usr/bin/env bash
# Makes cmake/startup-order.ld anew: builds Hushden.exe with every function noting
# when it first runs, starts its packaged folder under Wine four times (a first run
# with no data; then with a returning person's data: its first start, which also
# makes the database and the Start-menu entry, and two everyday starts, which also
# note the code pages that ran), and lists the functions of the everyday starts in
# the order they first ran, the library code they ran, then the first starts' other
# functions. Run it after larger changes to start-up code; an outdated list only
# costs memory, never correctness.
source "$(dirname "$0")/../../scripts/lib/common.sh"
trap stop_started EXIT
ensure_packages
ensure_windows_deps
PROFILE="$BUILD/win-profile"
say "building the profiling Hushden.exe"
cmake -S "$ROOT" -B "$PROFILE" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" -DHUSHDEN_DEPS_DIR="$WINDEPS" \
  -DHUSHDEN_PROFILE_STARTUP=ON >"$BUILD/win-profile-configure.log" 2>&1 || exit 1
cmake --build "$PROFILE" -j "$JOBS" --target Hushden >"$BUILD/win-profile-build.log" 2>&1 ||
  { tail -30 "$BUILD/win-profile-build.log" >&2; exit 1; }
build_windows  # wintool and the keeper
start_windows_side
first=$(mktemp -d); data=$(mktemp -d); notes=$(mktemp -d)
trap 'stop_started; rm -rf "$first" "$data" "$notes"' EXIT
# The first-run questions answered: an everyday start.
printf '{"start_at_login_set_up": true, "desktop_shortcut_offered": true}' >"$data/config.json"
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
# profiled_start EXE NOTES [NAME=VALUE...]: starts EXE with the recorder's settings
# and the given ones, waits until the recorder has written NOTES (a few seconds in),
# closes the program; fails when nothing was written.
profiled_start() {
  local exe=$1 written=$2
  shift 2
  env HUSHDEN_PROFILE_SECONDS=4 "$@" $WINE "$exe" >/dev/null 2>&1 &
  local app=$!
  for _ in $(seq 1 100); do [ -s "$written" ] && break; sleep 0.1; done
  sleep 1
  $WINE "$BUILD/win/bin/wintool.exe" close Hushden >/dev/null 2>&1 || true
  sleep 1; kill $app 2>/dev/null || true; wait $app 2>/dev/null || true
  [ -s "$written" ]
}
for run in 1 2 3 4; do
  say "profiled start $run"
  home=$data; [ $run = 1 ] && home=$first
  pages=(); [ $run -ge 3 ] && pages=(HUSHDEN_PROFILE_PAGES="$(winpath "$notes/code$run.txt")")
  profiled_start "$PROFILE/Hushden/Hushden.exe" "$notes/run$run.txt" ROOM_HOME="$(winpath "$home")" \
    HUSHDEN_PROFILE_OUT="$(winpath "$notes/run$run.txt")" "${pages[@]}" || { say "no notes from start $run"; exit 1; }
done
order="$ROOT/tools/startup-profile/order.py"
code_order=(--code-pages "$notes"/code3.txt "$notes"/code4.txt --also "$notes"/run1.txt "$notes"/run2.txt)
python3 "$order" "$PROFILE/Hushden.map" "$notes"/run3.txt "$notes"/run4.txt "${code_order[@]}" \
  >"$ROOT/cmake/startup-order.ld"

# Then, with this order, the same program with the recorder linked (not instrumented)
# notes the code pages and the read-only data pages an everyday start uses: library
# code laid out for start-up that did not run is left out, and the data read is laid
# out together. Data is watched by making it unreadable, which the recorder undoes
# page by page as the program reads it. A page only the system reads for the
# program (a text handed straight to a system call) is not noted and stays where it
# was; such a call may fail in these runs, which only feed the list.
say "building Hushden.exe with the noted order"
cmake -S "$ROOT" -B "$BUILD/win" >/dev/null
cmake --build "$BUILD/win" -j "$JOBS" --target Hushden HushdenPages >"$BUILD/win-build.log" 2>&1 || exit 1
package=$(mktemp -d)
trap 'stop_started; rm -rf "$first" "$data" "$notes" "$package"' EXIT
cp -r "$BUILD/win/Hushden/." "$package/"
cp "$BUILD/win/bin/HushdenPages.exe" "$package/Hushden.exe"
for run in 1 2; do
  say "ordered start $run"
  profiled_start "$package/Hushden.exe" "$notes/ran$run.txt" ROOM_HOME="$(winpath "$data")" HUSHDEN_PROFILE_DATA=1 \
    HUSHDEN_PROFILE_PAGES="$(winpath "$notes/ran$run.txt")" || { say "no pages from ordered start $run"; exit 1; }
done
python3 "$order" "$PROFILE/Hushden.map" "$notes"/run3.txt "$notes"/run4.txt "${code_order[@]}" \
  --ran "$BUILD/win/HushdenPages.map" "$notes"/ran*.txt \
  --touched "$BUILD/win/HushdenPages.map" "$notes"/ran*.txt >"$notes/order.ld"
mv "$notes/order.ld" "$ROOT/cmake/startup-order.ld"
say "wrote cmake/startup-order.ld; build again to use it"
