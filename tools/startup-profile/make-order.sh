#!/usr/bin/env bash
# Makes cmake/startup-order.ld anew: builds Hushden.exe with every function noting
# when it first runs, starts it under Wine twice (a first start with no data, then a
# start with the data the first left), and lists the functions that ran in the first
# seconds in the order they first ran. Run it after larger changes to start-up code;
# an outdated list only costs memory, never correctness.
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
data=$(mktemp -d); notes=$(mktemp -d)
trap 'stop_started; rm -rf "$data" "$notes"' EXIT
for run in 1 2; do
  say "profiled start $run"
  ROOM_HOME="Z:$(echo "$data" | tr / '\\')" HUSHDEN_PROFILE_SECONDS=4 \
    HUSHDEN_PROFILE_OUT="Z:$(echo "$notes/run$run.txt" | tr / '\\')" \
    $WINE "$PROFILE/bin/Hushden.exe" >/dev/null 2>&1 &
  app=$!
  for _ in $(seq 1 100); do [ -s "$notes/run$run.txt" ] && break; sleep 0.1; done
  sleep 1
  $WINE "$BUILD/win/bin/wintool.exe" close Hushden >/dev/null 2>&1 || true
  sleep 1; kill $app 2>/dev/null || true; wait $app 2>/dev/null || true
  [ -s "$notes/run$run.txt" ] || { say "no notes from start $run"; exit 1; }
done
order="$ROOT/tools/startup-profile/order.py"
python3 "$order" "$PROFILE/Hushden.map" "$notes"/run*.txt >"$ROOT/cmake/startup-order.ld"

# The library code start-up calls: build with this order, start it, and note which
# pages of its code were read. With the disk's read-ahead off and the file out of
# the page cache, a page is in memory only when start-up touched it; without root
# the pages faulted in around those count too, and the list comes out longer.
say "building Hushden.exe with the noted order"
cmake -S "$ROOT" -B "$BUILD/win" >/dev/null
cmake --build "$BUILD/win" -j "$JOBS" --target Hushden >"$BUILD/win-build.log" 2>&1 || exit 1
exe="$BUILD/win/bin/Hushden.exe"
device=$(basename "$(readlink -f "$(findmnt -n -o SOURCE --target "$exe")")" 2>/dev/null || true)
ahead=/sys/class/block/$device/queue/read_ahead_kb
[ -e "$ahead" ] || ahead=/sys/class/block/$device/../queue/read_ahead_kb
saved_ahead=$(cat "$ahead" 2>/dev/null || true)
restore_ahead() { [ -z "$saved_ahead" ] || echo "$saved_ahead" >"$ahead" 2>/dev/null || true; }
trap 'restore_ahead; stop_started; rm -rf "$data" "$notes"' EXIT
for run in 1 2; do
  say "ordered start $run"
  if [ -n "$saved_ahead" ] && echo 0 >"$ahead" 2>/dev/null; then
    python3 -c 'import os, sys; f = os.open(sys.argv[1], os.O_RDONLY); os.fsync(f); os.posix_fadvise(f, 0, 0, os.POSIX_FADV_DONTNEED)' "$exe"
  else
    say "read-ahead stays on: the pages around each touched one count as well"
  fi
  ROOM_HOME="Z:$(echo "$data" | tr / '\\')" $WINE "$exe" >/dev/null 2>&1 &
  app=$!
  sleep 4
  pid=$(pgrep -n -f 'bin/Hushden.exe' || true)
  [ -n "$pid" ] || { say "the ordered build did not start"; exit 1; }
  python3 "$ROOT/tools/startup-profile/pages.py" "$pid" Hushden.exe >"$notes/pages$run.txt"
  restore_ahead
  $WINE "$BUILD/win/bin/wintool.exe" close Hushden >/dev/null 2>&1 || true
  sleep 1; kill "$pid" $app 2>/dev/null || true; wait $app 2>/dev/null || true
done
python3 "$order" "$PROFILE/Hushden.map" "$notes"/run*.txt --touched "$BUILD/win/Hushden.map" "$notes"/pages*.txt \
  >"$notes/order.ld"
mv "$notes/order.ld" "$ROOT/cmake/startup-order.ld"
say "wrote cmake/startup-order.ld; build again to use it"
