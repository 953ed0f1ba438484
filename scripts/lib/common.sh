# Shared by scripts/run and scripts/test: installs what is missing, fetches and builds
# the Windows tree's dependencies into a cache outside the source tree, builds both
# trees, and manages the Wine prefix and the virtual screen.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
CACHE=${HUSHDEN_CACHE:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/hushden}
BUILD=${HUSHDEN_BUILD:-$ROOT/build}
JOBS=${JOBS:-$(nproc)}
mkdir -p "$CACHE" "$BUILD"

say() { printf '== %s\n' "$*" >&2; }

APT_PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev googletest libbenchmark-dev
  libsqlite3-dev libutf8proc-dev nlohmann-json3-dev libstb-dev libssl-dev
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
  wine wine64 xvfb xdotool imagemagick x11-utils xauth fonts-wine fonts-liberation
  dpkg-dev tcl xz-utils sqlite3 ccache python3 openssl nsis zip)

ensure_packages() {
  local missing=()
  for p in "${APT_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if ((${#missing[@]})); then
    say "installing: ${missing[*]}"
    apt-get update -qq >"$CACHE/apt-update.log" 2>&1 || { cat "$CACHE/apt-update.log" >&2; return 1; }
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" \
      >"$CACHE/apt-install.log" 2>&1 || { tail -30 "$CACHE/apt-install.log" >&2; return 1; }
  fi
}

# Debian source packages, through a private apt state whose source list is derived at
# run time from the machine's own binary sources (deb -> deb-src).
fetch_source_package() { # name -> prints the unpacked folder
  local name=$1 apt="$CACHE/apt"
  mkdir -p "$apt/parts" "$apt/lists/partial" "$apt/src"
  if [ ! -f "$apt/.updated" ]; then
    rm -f "$apt/parts/"*
    local f n=0
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      sed -e 's/^Types:.*\bdeb\b.*/Types: deb-src/' "$f" >"$apt/parts/src$n.sources"; n=$((n + 1))
    done
    if [ -f /etc/apt/sources.list ]; then
      sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list >"$apt/parts/src-list.list"
    fi
    apt-get "${APT_SRC_OPTS[@]}" update >"$apt/update.log" 2>&1 || { cat "$apt/update.log" >&2; return 1; }
    touch "$apt/.updated"
  fi
  local dir
  dir=$(find "$apt/src/$name" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | head -n 1 || true)
  if [ -z "$dir" ]; then
    mkdir -p "$apt/src/$name"
    (cd "$apt/src/$name" && apt-get "${APT_SRC_OPTS[@]}" source --download-only "$name" >download.log 2>&1) ||
      { cat "$apt/src/$name/download.log" >&2; return 1; }
    local orig
    orig=$(ls "$apt/src/$name/${name}_"*.orig.tar.* | grep -v -- '-www' | head -n 1)
    tar -xf "$orig" -C "$apt/src/$name"
    dir=$(find "$apt/src/$name" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  fi
  printf '%s\n' "$dir"
}
APT_SRC_OPTS=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$CACHE/apt/parts"
  -o "Dir::State::Lists=$CACHE/apt/lists" -o "APT::Sandbox::User=root")

# The Windows tree's dependency folder: the SQLite amalgamation, utf8proc's sources and
# the header-only libraries, all from Debian's archive.
WINDEPS="$CACHE/windeps"
ensure_windows_deps() {
  if [ -f "$WINDEPS/.complete" ]; then return 0; fi
  say "preparing the Windows tree's dependencies in $WINDEPS"
  rm -rf "$WINDEPS"; mkdir -p "$WINDEPS/include" "$WINDEPS/sqlite" "$WINDEPS/utf8proc"
  local sq u8
  sq=$(fetch_source_package sqlite3)
  if [ ! -f "$sq/sqlite3.c" ]; then
    (cd "$sq" && ./configure --quiet >configure.log 2>&1 && make sqlite3.c >make.log 2>&1) ||
      { tail -20 "$sq/make.log" >&2; return 1; }
  fi
  cp "$sq/sqlite3.c" "$sq/sqlite3.h" "$WINDEPS/sqlite/"
  u8=$(fetch_source_package utf8proc)
  cp "$u8/utf8proc.c" "$u8/utf8proc.h" "$u8/utf8proc_data.c" "$WINDEPS/utf8proc/"
  cp -r /usr/include/nlohmann "$WINDEPS/include/"
  cp -r /usr/include/stb "$WINDEPS/include/"
  touch "$WINDEPS/.complete"
}

# Compiler cache: several work trees of the same project share compiled objects.
CCACHE_ARGS=()
if command -v ccache >/dev/null 2>&1; then
  CCACHE_ARGS=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$ROOT")} CCACHE_NOHASHDIR=1
  export CCACHE_DIR=${CCACHE_DIR:-$CACHE/ccache} CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
fi

build_native() {
  say "building the native tree"
  cmake -S "$ROOT" -B "$BUILD/native" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHUSHDEN_SANITIZE=ON "${CCACHE_ARGS[@]}" \
    >"$BUILD/native-configure.log" 2>&1 || { cat "$BUILD/native-configure.log" >&2; return 1; }
  cmake --build "$BUILD/native" -j "$JOBS" >"$BUILD/native-build.log" 2>&1 ||
    { grep -E 'error|Error' -A3 "$BUILD/native-build.log" | head -60 >&2; return 1; }
}

build_windows() {
  ensure_windows_deps
  say "building the Windows tree"
  cmake -S "$ROOT" -B "$BUILD/win" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" -DHUSHDEN_DEPS_DIR="$WINDEPS" "${CCACHE_ARGS[@]}" \
    >"$BUILD/win-configure.log" 2>&1 || { cat "$BUILD/win-configure.log" >&2; return 1; }
  cmake --build "$BUILD/win" -j "$JOBS" >"$BUILD/win-build.log" 2>&1 ||
    { grep -E 'error|Error' -A3 "$BUILD/win-build.log" | head -60 >&2; return 1; }
}

# The version in the project's CMakeLists.txt.
project_version() { sed -n 's/^project(Hushden VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt"; }

# The zip of the packaged folder and the installer, into $BUILD/package (after
# build_windows).
build_package() {
  local out="$BUILD/package" version; version=$(project_version)
  say "packaging Hushden $version"
  rm -rf "$out"; mkdir -p "$out"
  (cd "$BUILD/win" && zip -qr "$out/Hushden-$version.zip" Hushden) ||
    { say "the zip could not be made"; return 1; }
  makensis -V2 -DSOURCE="$BUILD/win/Hushden" -DOUTFILE="$out/Hushden-Setup.exe" -DVERSION="$version" \
    "$ROOT/packaging/installer.nsi" >"$BUILD/package.log" 2>&1 || { cat "$BUILD/package.log" >&2; return 1; }
}

# ---- Wine and the virtual screen -------------------------------------------------
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
export WINEARCH=win64
WINE=${WINE:-wine}
PREFIX_TEMPLATE="$CACHE/wineprefix-template"
STARTED_PIDS=()

# One booted prefix is kept in the cache; each run works on its own copy of it.
ensure_prefix() { # target prefix
  local target=$1
  if [ ! -f "$PREFIX_TEMPLATE/.hushden-ready" ]; then
    say "booting a Wine prefix (once)"
    rm -rf "$PREFIX_TEMPLATE"
    WINEPREFIX="$PREFIX_TEMPLATE" $WINE wineboot -i >"$CACHE/wineboot.log" 2>&1 || true
    WINEPREFIX="$PREFIX_TEMPLATE" wineserver -w
    local reg="$CACHE/prefix.reg"
    cat >"$reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"="shell"

[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]
"shell"="1280x800"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Segoe UI"="Tahoma"
"Arial"="Liberation Sans"
REG
    WINEPREFIX="$PREFIX_TEMPLATE" $WINE regedit "$reg" >>"$CACHE/wineboot.log" 2>&1
    WINEPREFIX="$PREFIX_TEMPLATE" wineserver -w
    local fonts="$PREFIX_TEMPLATE/drive_c/windows/Fonts"
    mkdir -p "$fonts"
    find /usr/share/fonts/truetype/liberation /usr/share/fonts/truetype/liberation2 \
      /usr/share/wine/fonts /usr/share/fonts/truetype/wine -name '*.tt[fc]' -exec cp -n {} "$fonts/" \; 2>/dev/null || true
    touch "$PREFIX_TEMPLATE/.hushden-ready"
  fi
  rm -rf "$target"; cp -a "$PREFIX_TEMPLATE" "$target"
}

# A virtual screen when there is no display.
start_virtual_screen() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then return 0; fi
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >"$BUILD/xvfb.log" 2>&1 &
    STARTED_PIDS+=($!)
    export DISPLAY=":$n"
    local i
    for i in $(seq 1 50); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.1; done
  done
  say "could not start a virtual screen"; return 1
}

# Starts everything the Windows side needs: a virtual screen, a fresh prefix copied
# from the booted one, and the keeper that holds the desktop open.
start_windows_side() {
  export WINEPREFIX="$BUILD/wineprefix"
  ensure_prefix "$WINEPREFIX"
  start_virtual_screen
  start_desktop_keeper
}

# Runs a Windows program inside the prefix's desktop; output goes to files.
run_wine() { # log-file program args...
  local log=$1; shift
  $WINE "$@" >"$log" 2>&1
}

# Keeps the prefix's desktop alive between programs (see tests/windows/keeper.cpp).
start_desktop_keeper() {
  $WINE "$BUILD/win/bin/keeper.exe" >"$BUILD/keeper.log" 2>&1 &
  STARTED_PIDS+=($!)
  # The desktop is ready once its taskbar shows.
  local i
  for i in $(seq 1 100); do
    [ "$($WINE "$BUILD/win/bin/wintool.exe" taskbar-visible 2>/dev/null | tr -d '\r')" = 1 ] && return 0
    sleep 0.2
  done
  say "the Wine desktop did not show its taskbar"
}

stop_started() {
  local p
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k >/dev/null 2>&1 || true; fi
  for p in "${STARTED_PIDS[@]:-}"; do [ -n "$p" ] && kill "$p" >/dev/null 2>&1 || true; done
  STARTED_PIDS=()
}
