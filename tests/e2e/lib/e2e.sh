# Helpers for the end-to-end scripts. Each script runs in a subshell of scripts/test
# with the Wine prefix, the virtual screen and the built trees ready.
E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/hushden-e2e.XXXXXX")
# Ends what a script started and removes its temporary folder. The processes are given
# a few seconds to go (a program still writing its log would keep its folder from being
# removed), then killed; what cannot be removed is reported, and never fails a script
# whose checks all passed.
finish() { # process ids, empty ones ignored
  local p i
  for p in "$@"; do if [ -n "$p" ]; then kill "$p" 2>/dev/null || true; fi; done
  for p in "$@"; do
    [ -n "$p" ] || continue
    for i in $(seq 1 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$p" 2>/dev/null || true
  done
  for i in 1 2 3 4 5; do
    rm -rf "$E2E_TMP" 2>/dev/null && return 0
    sleep 1
  done
  echo "note: could not remove $E2E_TMP" >&2
  return 0
}
trap 'finish' EXIT
SHOTS="$BUILD/screenshots"
mkdir -p "$SHOTS"
WINTOOL="$BUILD/win/bin/wintool.exe"
PACKAGED="$BUILD/win/Hushden/Hushden.exe"

# A failing check shows the end of the program's log when the script named its data
# folder in E2E_DATA, so that a failure on another machine can be read from the output.
fail() {
  echo "FAIL: $*"
  if [ -n "${E2E_DATA:-}" ] && [ -f "$E2E_DATA/room.log" ]; then
    echo "-- the end of room.log:"; tail -n 12 "$E2E_DATA/room.log" | tr -d '\r'
  fi
  exit 1
}
check() { # description command...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else fail "$what"; fi
}
# The opposite of a command, for check.
not() { ! "$@"; }
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
wintool() { $WINE "$WINTOOL" "$@" 2>/dev/null | tr -d '\r'; }
# A fresh data folder; prints its Linux path.
new_data_folder() { local d="$E2E_TMP/$1"; mkdir -p "$d"; printf '%s' "$d"; }
# The log's text with Windows line ends made plain.
log_text() { tr -d '\r' <"$1/room.log"; }
log_has() { log_text "$1" | grep -qF -- "$2"; }
log_matches() { log_text "$1" | grep -qE -- "$2"; }
# The fake word processor and browser, each with one captioned window, waited for;
# sets word and chrome to their process ids.
start_word_and_browser() {
  $WINE "$BUILD/win/bin/winword.exe" "captioned=Report - Word" >"$E2E_TMP/word.log" 2>&1 &
  word=$!
  $WINE "$BUILD/win/bin/chrome.exe" "captioned=Inbox - Chrome" >"$E2E_TMP/chrome.log" 2>&1 &
  chrome=$!
  wintool wait-window "Report - Word" 20000 >/dev/null || fail "the word processor did not open"
  wintool wait-window "Inbox - Chrome" 20000 >/dev/null || fail "the browser did not open"
}
# Starts the packaged program on the data folder (its first run behind it, unless the
# folder has a config.json) and waits for its question window; sets app to its process id. A failed check then leaves nothing running for the
# scripts after this one.
start_packaged() { # data-folder
  first_run_done "$1"
  ROOM_HOME=$(windows_path "$1") $WINE "$PACKAGED" >"$E2E_TMP/run.log" 2>&1 &
  app=$!
  trap 'finish "$app" "${word:-}" "${chrome:-}"' EXIT
  wintool wait-window Hushden 20000 >/dev/null || fail "the question window did not show"
  sleep 1
}
# A query of room.db in the data folder the script named in E2E_DATA.
sql() { sqlite3 "$E2E_DATA/room.db" "$1" 2>/dev/null; }
# Conditions for wait_for, asked again on every try (a condition written inline as
# [ "$(...)" = ... ] would be asked once, when wait_for is called).
query_is() { [ "$(sql "$1")" = "$2" ]; } # sql expected
taskbar_is() { [ "$(wintool taskbar-visible)" = "$1" ]; }
state_is() { [ "$(wintool state "$1")" = "$2" ]; } # title state
# Waits for a condition, tried again every 0.2 s. A single condition is a command line
# evaluated on every try (give it in single quotes, so that what it reads, such as
# "$(sql ...)", is read again each time); several words are run as one command.
wait_for() { # description seconds condition | command...
  local what=$1 limit=$2 i; shift 2
  for i in $(seq 1 $((limit * 5))); do
    if [ $# -eq 1 ]; then eval "$1"; else "$@"; fi && { echo "ok: $what"; return 0; }
    sleep 0.2
  done
  fail "$what"
}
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
# A click of the pointer at a point of the screen, as a person makes it.
click_at() { xdotool mousemove "$1" "$2"; sleep 0.3; xdotool click 1; sleep 0.3; }
# Makes sure the window titled $1 has the keyboard before keys are typed into it: waits
# for it to come to the front, and clicks its top-left corner if it does not, as a
# person would when a window shows but the keys go elsewhere.
bring_to_front() { # title
  wintool wait-foreground "$1" 3000 && return 0
  local rect; rect=$(wintool wait-window "$1" 1000) || return 1
  set -- $rect
  echo "note: the window was not in front; clicking it"
  xdotool mousemove $(($2 + 8)) $(($3 + 8)) click 1
  sleep 0.3
}
# Opens the strip's quick menu with the pointer: its "Menu" chip follows the
# countdown, whose width changes with the time left, so the pointer walks along the
# strip's left zone (nothing else there takes a click) until the menu opens; then
# waits out its slide.
open_quick_menu() {
  local strip strip_left strip_top strip_bottom screen_height x y
  strip=$(wintool wait-window "Hushden strip" 5000) || fail "the strip is shown"
  read -r _ strip_left strip_top _ strip_bottom <<<"$strip"
  read -r _ screen_height <<<"$(xdotool getdisplaygeometry)"
  y=$(( (strip_top + (strip_bottom < screen_height ? strip_bottom : screen_height)) / 2 ))
  for x in $(seq $((strip_left + 20)) 15 $((strip_left + 320))); do
    xdotool mousemove "$x" "$y" click 1
    if wintool wait-window "Hushden menu" 1000 >/dev/null; then
      echo "ok: the quick menu opened with a click at ($x, $y)"
      sleep 0.6
      return 0
    fi
  done
  fail "a click on the strip's menu chip opens the quick menu"
}
# Chooses "End Session", the first row under the quick menu's header: the pointer
# walks down from the top in steps shorter than a row, so the first row it presses is
# that one. Answers once the log says the session ended.
end_session_in_quick_menu() { # data-folder session-id
  local menu_left menu_top menu_bottom y i
  read -r _ menu_left menu_top _ menu_bottom <<<"$(wintool wait-window 'Hushden menu' 1000)"
  for y in $(seq $((menu_top + 10)) 10 $((menu_bottom - 10))); do
    xdotool mousemove $((menu_left + 60)) "$y" click 1
    for i in $(seq 1 10); do log_has "$1" "Session $2 ended (" && return 0; sleep 0.1; done
  done
  return 1
}
# ---- the first run, the user's folders and the fake schtasks.exe ----------------------
# A data folder whose first run is behind it: start at login arranged and the desktop
# question answered, so that the question window opens at its first question.
first_run_done() { # data-folder
  [ -f "$1/config.json" ] ||
    printf '{"start_at_login_set_up": true, "desktop_shortcut_offered": true}' >"$1/config.json"
}
# Answers the first-run questions of a fresh data folder as a person in a hurry does:
# "A little later" (when asked) and "No, thanks".
pass_first_run() { # data-folder
  local first_run_data=$1
  wait_for "a first-run question is asked" 15 'log_has "$first_run_data" "First run: "'
  if log_has "$first_run_data" "First run: asking"; then bring_to_front Hushden; xdotool key Right Return; fi
  wait_for "start at login is arranged" 30 'log_has "$first_run_data" "Start at login set up: "'
  bring_to_front Hushden; xdotool key Right Return
  wait_for "the desktop question is answered" 10 'log_has "$first_run_data" "Desktop icon wanted: False"'
}
# A folder of the prefix's user by its variable (APPDATA, LOCALAPPDATA, USERPROFILE), as
# Windows names it and as a Linux path.
user_folder_windows() { $WINE cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
user_folder() { winepath -u "$(user_folder_windows "$1")" 2>/dev/null; }
# The installed-apps listing's value, as reg.exe prints it; fails when it is missing.
UNINSTALL_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Calmvault'
listing_value() { # value-name
  $WINE reg query "$UNINSTALL_KEY" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z_]* *//p" | grep .
}
# Wine's schtasks.exe cannot take a task definition: the fake one
# (tests/windows/fake_schtasks.cpp) takes its place in the system folder, where the
# program runs it from, until restore_schtasks. Its runs are logged in $SCHTASKS_RUNS.
SYSTEM32="${WINEPREFIX:-}/drive_c/windows/system32"
SCHTASKS_RUNS="$SYSTEM32/schtasks-runs.log"
use_fake_schtasks() {
  [ -f "$SYSTEM32/schtasks.exe.wine" ] || cp "$SYSTEM32/schtasks.exe" "$SYSTEM32/schtasks.exe.wine"
  cp "$BUILD/win/bin/fakes/schtasks.exe" "$SYSTEM32/schtasks.exe"
  rm -f "$SCHTASKS_RUNS" "$SYSTEM32"/task-*.xml "$SYSTEM32/schtasks-answer.txt"
  export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;schtasks.exe=n"
}
restore_schtasks() {
  if [ -f "$SYSTEM32/schtasks.exe.wine" ]; then mv -f "$SYSTEM32/schtasks.exe.wine" "$SYSTEM32/schtasks.exe"; fi
  rm -f "$SCHTASKS_RUNS" "$SYSTEM32"/task-*.xml "$SYSTEM32/schtasks-answer.txt"
}
