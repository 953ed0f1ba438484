# A first session as a person has it: with a word processor and a browser open, type
# "write for 1m" into the question window; the room closes (the Windows taskbar hidden,
# the strip and backdrop shown, both apps put away); the browser restored by hand goes
# away again within about a second, the word processor stays; at the end the question
# comes back, "Continue" with "1m" carries on without clearing the desk, and "Something
# new" then Escape opens the room up again with both apps still running.
source "$ROOT/tests/e2e/lib/e2e.sh"
data=$(new_data_folder session)
E2E_DATA=$data

$WINE "$BUILD/win/bin/winword.exe" "captioned=Report - Word" >"$E2E_TMP/word.log" 2>&1 &
word=$!
$WINE "$BUILD/win/bin/chrome.exe" "captioned=Inbox - Chrome" >"$E2E_TMP/chrome.log" 2>&1 &
chrome=$!
wintool wait-window "Report - Word" 20000 >/dev/null || fail "the word processor did not open"
wintool wait-window "Inbox - Chrome" 20000 >/dev/null || fail "the browser did not open"

ROOM_HOME=$(windows_path "$data") $WINE "$PACKAGED" >"$E2E_TMP/run.log" 2>&1 &
app=$!
# A failed check leaves nothing running for the scripts after this one.
trap 'kill $app $word $chrome 2>/dev/null || true; rm -rf "$E2E_TMP"' EXIT
wintool wait-window Hushden 20000 >/dev/null || fail "the question window did not show"
sleep 1
import -window root "$SHOTS/opening.png"

bring_to_front Hushden
xdotool type --delay 40 "write for 1m"
xdotool key Return
wait_for "the session is written down" 10 query_is 'SELECT intention, planned_duration_minutes FROM sessions' "write|1"
wait_for "the Windows taskbar is hidden" 5 taskbar_is 0
wait_for "the question window is hidden" 5 state_is Hushden hidden
check "the strip is shown" [ "$(wintool state 'Hushden strip')" = shown ]
check "the backdrop is shown" [ "$(wintool state 'Hushden backdrop')" = shown ]
wintool wait-state "Report - Word" minimised 5000 >/dev/null || fail "clearing the desk put the word processor away"
wintool wait-state "Inbox - Chrome" minimised 5000 >/dev/null || fail "clearing the desk put the browser away"
wait_for "the desk was cleared" 5 log_has "$data" "Cleared the desk: "
sleep 0.5
import -window root "$SHOTS/room.png"

wintool restore "Inbox - Chrome"
wintool wait-state "Inbox - Chrome" shown 3000 >/dev/null || fail "the browser came back"
took=$(wintool wait-state "Inbox - Chrome" minimised 3000) || fail "the browser was put away again"
echo "ok: the browser was put away again after ${took} ms"
wait_for "and logged" 5 log_has "$data" "Minimised: chrome.exe"
wintool restore "Report - Word"
wintool wait-state "Report - Word" shown 3000 >/dev/null || fail "the word processor came back"
sleep 2.5
check "the word processor stays in the room" [ "$(wintool state 'Report - Word')" = shown ]

wintool wait-window Hushden 75000 >/dev/null || fail "the question came back at the end"
check "the end is logged" log_has "$data" "Session 1 ended (timer)"
check "the room stays closed behind the question" [ "$(wintool taskbar-visible)" = 0 ]
sleep 0.5
import -window root "$SHOTS/end-question.png"

bring_to_front Hushden
xdotool key Return  # "Continue" is selected
sleep 0.5
bring_to_front Hushden
xdotool type --delay 40 "1m"
xdotool key Return
wait_for "a second session continues the first" 10 query_is 'SELECT continued_from FROM sessions WHERE id = 2' 1
wait_for "the desk was left alone" 5 log_has "$data" "Carried on from the last room; the desk is left as it is."
check "the question window is hidden again" [ "$(wintool state Hushden)" = hidden ]

wintool wait-window Hushden 75000 >/dev/null || fail "the question came back after the second session"
bring_to_front Hushden
xdotool key Right Return  # "Something new"
wait_for "the question asks what exactly" 5 log_has "$data" "Session 2 review: finished=True"
# Escape hides the screen and opens the room. Pressed again when the first press was
# not seen (under load the key can arrive before the window has the keyboard again).
for attempt in 1 2 3; do
  sleep 1
  bring_to_front Hushden
  xdotool key Escape
  for i in $(seq 1 15); do [ "$(wintool taskbar-visible)" = 1 ] && break 2; sleep 0.2; done
done
check "the Windows taskbar is back (Escape pressed $attempt time(s))" [ "$(wintool taskbar-visible)" = 1 ]
check "the strip is gone" [ "$(wintool state 'Hushden strip')" = hidden ]
check "the backdrop is gone" [ "$(wintool state 'Hushden backdrop')" = hidden ]
check "the word processor still runs" kill -0 $word
check "the browser still runs" kill -0 $chrome
check "nothing was closed" [ "$(wintool window-count 'Inbox - Chrome')" = 1 ]

wintool close Hushden
wait_exit $app 15
check "the program ended (got $EXIT_CODE)" [ "$EXIT_CODE" = 0 ]
check "the taskbar is visible after the exit" [ "$(wintool taskbar-visible)" = 1 ]
wintool close "Report - Word"; wintool close "Inbox - Chrome"
wait_exit $word 10; wait_exit $chrome 10
