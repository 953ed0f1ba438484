# Helpers for the end-to-end scripts. Each script runs in a subshell of scripts/test
# with the Wine prefix, the virtual screen and the built trees ready.
E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/hushden-e2e.XXXXXX")
trap 'rm -rf "$E2E_TMP"' EXIT
SHOTS="$BUILD/screenshots"
mkdir -p "$SHOTS"
WINTOOL="$BUILD/win/bin/wintool.exe"
PACKAGED="$BUILD/win/Hushden/Hushden.exe"

fail() { echo "FAIL: $*"; exit 1; }
check() { # description command...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else fail "$what"; fi
}
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
wintool() { $WINE "$WINTOOL" "$@" 2>/dev/null | tr -d '\r'; }
# A fresh data folder; prints its Linux path.
new_data_folder() { local d="$E2E_TMP/$1"; mkdir -p "$d"; printf '%s' "$d"; }
# The log's text with Windows line ends made plain.
log_text() { tr -d '\r' <"$1/room.log"; }
log_has() { log_text "$1" | grep -qF -- "$2"; }
log_matches() { log_text "$1" | grep -qE -- "$2"; }
# Waits for a background process of this shell to end; sets EXIT_CODE.
wait_exit() { # pid seconds
  local i
  EXIT_CODE=timeout
  for i in $(seq 1 $(($2 * 10))); do
    if ! kill -0 "$1" 2>/dev/null; then
      EXIT_CODE=0; wait "$1" || EXIT_CODE=$?
      return 0
    fi
    sleep 0.1
  done
  kill "$1" 2>/dev/null || true
}
