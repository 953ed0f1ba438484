# Bad input from a hostile file and from the keyboard, through the packaged program:
# a config.json nested 20,000 levels deep; durations of "0m", "99999h" and one too
# large for any number; a paste with a line break in it; emoji and right-to-left text;
# an intention of 5,000 characters. Each gets its answer on the screen, room.db
# records only what was meant, and the taskbar is shown again whenever the program
# ends, also when it was killed in a session: the watchdog shows it again within two
# seconds, frees the strip's edge and says so in the log, without starting the program.
source "$ROOT/tests/e2e/lib/e2e.sh"
data=$(new_data_folder bad-input)
E2E_DATA=$data
app=
trap 'finish "${app:-}"' EXIT
start() {
  ROOM_HOME=$(windows_path "$data") $WINE "$PACKAGED" >>"$E2E_TMP/run.log" 2>&1 &
  app=$!
  wintool wait-window Hushden 20000 >/dev/null || fail "the question window did not show"
  sleep 1
}
entry_is() { [ "$(wintool entry-text Hushden)" = "$1" ]; }
# Types a line into the question window and presses Return.
answer() { # text
  bring_to_front Hushden
  xdotool type --delay 40 "$1"
  wait_for "'$1' is in the entry" 3 entry_is "$1"
  xdotool key Return
}
# Pastes the text of a file (UTF-8) into the entry with Ctrl+V.
paste() { # file
  wintool set-clipboard "$(windows_path "$1")" || fail "the clipboard took the text"
  bring_to_front Hushden
  xdotool key --clearmodifiers ctrl+v
  sleep 0.5
}
sessions() { local n; n=$(sql 'SELECT count(*) FROM sessions'); echo "${n:-0}"; }
# A question that is asked again leaves the window up, the entry empty and no session.
asked_again() { # what count-of-sessions
  wait_for "$1: the entry is emptied" 5 entry_is ""
  check "$1: the question window stays" [ "$(wintool state Hushden)" = shown ]
  check "$1: no session is recorded" [ "$(sessions)" = "$2" ]
}
hushden_running() { pgrep -f 'Hushden\.exe' >/dev/null; }
# Kills the program in its session: the watchdog gives the desktop back.
kill_in_session() {
  wait_for "the taskbar is hidden in the session" 10 taskbar_is 0
  local area_in_session; area_in_session=$(wintool work-area)
  local watchdog_kb; watchdog_kb=$(wintool working-set HushdenWatchdog.exe) || fail "the watchdog keeps watch in the session"
  echo "note: the watchdog's working set (KB, now and at its peak): $watchdog_kb"
  kill -9 $app; wait $app 2>/dev/null || true; app=
  wait_for "killed in a session, the watchdog shows the taskbar again" 2 taskbar_is 1
  check "the program is not started again" not hushden_running
  wait_for "the watchdog says so in the log" 3 log_has "$data" "Hushden ended while the room was closed"
  if [ "$area_in_session" != "$area_before_sessions" ]; then
    wait_for "the strip's edge is freed" 3 [ "$(wintool work-area)" = "$area_before_sessions" ]
  else
    echo "note: the strip's edge left the work area as it was under this shell ($area_in_session)"
  fi
}
area_before_sessions=$(wintool work-area)

# 1. A config.json nested 20,000 levels deep is unreadable, never a crash.
{ printf '{"x": '; printf '%.0s[' $(seq 20000); printf '%.0s]' $(seq 20000); printf '}'; } >"$data/config.json"
start
check "the deep config.json is refused" \
  log_has "$data" "config.json failed to load (config.json is nested more than 64 levels deep) — using built-in defaults"
check "and kept aside" log_matches "$data" "Kept the unreadable config.json as config\.json\.unreadable-[0-9-]{17}$"
# Built-in defaults make this a first run: its questions come first.
pass_first_run "$data"

# 2. Durations that cannot be used: the question is asked again.
answer "write"
asked_again "an intention without a duration asks for one" 0
answer "0m"
asked_again "0m" 0
import -window root "$SHOTS/bad-input-0m.png"
answer "99999h"
asked_again "99999h" 0
import -window root "$SHOTS/bad-input-99999h.png"
answer "99999999999999999999999h"
asked_again "a number too large for any type" 0
answer "25m"
wait_for "then 25m begins the session" 10 query_is 'SELECT intention, planned_duration_minutes FROM sessions' "write|25"
kill_in_session

# 3. Started again: the taskbar comes back. A paste with a line break in it.
start
check "started again after the kill, the taskbar is still shown" [ "$(wintool taskbar-visible)" = 1 ]
printf 'read the paper\r\nfor 25m' >"$E2E_TMP/lines.txt"
paste "$E2E_TMP/lines.txt"
pasted=$(wintool entry-text Hushden)
echo "note: the entry holds '$pasted' after the paste"
xdotool key Return
if [ "$pasted" = "read the paper" ]; then  # the entry kept the first line only
  asked_again "the first line asks for a duration" 1
  answer "25m"
fi
wait_for "the pasted lines make one session" 10 \
  query_is 'SELECT intention, planned_duration_minutes FROM sessions WHERE id = 2' "read the paper|25"
check "no line break is recorded" \
  query_is 'SELECT count(*) FROM sessions WHERE instr(intention, char(10)) OR instr(intention, char(13))' 0
kill_in_session

# 4. Emoji and right-to-left text.
start
check "started again, the taskbar is shown" [ "$(wintool taskbar-visible)" = 1 ]
# Typed as a person would; should the keys not arrive whole, the same text is pasted.
line="✏️ write מכתב לאמא for 25m"
bring_to_front Hushden
xdotool type --delay 60 "$line"
sleep 1
if ! entry_is "$line"; then
  echo "note: typed, the entry holds '$(wintool entry-text Hushden)'; pasting the line instead"
  xdotool key End
  xdotool key --repeat 60 --delay 10 BackSpace
  wait_for "the entry is emptied by hand" 3 entry_is ""
  printf '%s' "$line" >"$E2E_TMP/line.txt"
  paste "$E2E_TMP/line.txt"
  check "the entry holds the line" entry_is "$line"
fi
xdotool key Return
wait_for "emoji and Hebrew are recorded as typed" 10 \
  query_is 'SELECT intention FROM sessions WHERE id = 3' "✏️ write מכתב לאמא"
wait_for "the taskbar is hidden in the session" 10 taskbar_is 0
sleep 0.5
import -window root "$SHOTS/bad-input-emoji-strip.png"
kill_in_session

# 5. An intention of 5,000 characters; then the program is closed in its session.
start
long="write"
while [ ${#long} -lt 5000 ]; do long="$long the chapter about rivers"; done
long=${long:0:5000}
printf '%s for 25m' "$long" >"$E2E_TMP/long.txt"
paste "$E2E_TMP/long.txt"
check "the entry holds all of it" [ "$(wintool entry-text Hushden)" = "$long for 25m" ]
xdotool key Return
wait_for "all 5,000 characters are recorded" 10 \
  query_is 'SELECT intention, planned_duration_minutes FROM sessions WHERE id = 4' "${long% }|25"
wait_for "the taskbar is hidden in the session" 10 taskbar_is 0
sleep 0.5
import -window root "$SHOTS/bad-input-long-strip.png"
wintool close Hushden
wait_exit $app 15; app=
check "closed in a session, the program ended (got $EXIT_CODE)" [ "$EXIT_CODE" = 0 ]
check "the taskbar is visible after the exit" [ "$(wintool taskbar-visible)" = 1 ]
check "the four sessions, no more" [ "$(sessions)" = 4 ]
