# A first session as a person has it: with a word processor and a browser open, type
# "write for 1m" into the question window; the room closes (the Windows taskbar hidden,
# the strip and backdrop shown, both apps put away); the browser restored by hand goes
# away again within about a second, the word processor stays; at the end the question
# comes back, "Continue" with "5m" carries on without clearing the desk, and "End
# Session" chosen with the pointer in the quick menu opens the room up again with both
# apps still running.
source "$ROOT/tests/e2e/lib/e2e.sh"
data=$(new_data_folder session)
E2E_DATA=$data

start_word_and_browser

start_packaged "$data"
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

wintool restore "Inbox - Chrome" >/dev/null || fail "the browser came back"
took=$(wintool wait-state "Inbox - Chrome" minimised 3000) || fail "the browser was put away again"
echo "ok: the browser was put away again after ${took} ms"
wait_for "and logged" 5 log_has "$data" "Minimised: chrome.exe"
wintool restore "Report - Word" >/dev/null || fail "the word processor came back"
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
xdotool type --delay 40 "5m"
xdotool key Return
wait_for "a second session continues the first" 10 query_is 'SELECT continued_from FROM sessions WHERE id = 2' 1
wait_for "the desk was left alone" 5 log_has "$data" "Carried on from the last room; the desk is left as it is."
check "the question window is hidden again" [ "$(wintool state Hushden)" = hidden ]

# The second session ends through the quick menu, opened with the pointer.
open_quick_menu
import -window root "$SHOTS/quick_menu.png"
ended=0
end_session_in_quick_menu "$data" 2 && ended=1
check "the second session ended through the quick menu" [ $ended = 1 ]
check "and by \"End Session\"" log_has "$data" "Session 2 ended (manual_release)"
wait_for "the Windows taskbar is back" 5 taskbar_is 1
check "the strip is gone" [ "$(wintool state 'Hushden strip')" = hidden ]
check "the backdrop is gone" [ "$(wintool state 'Hushden backdrop')" = hidden ]
check "the quick menu is gone" [ "$(wintool state 'Hushden menu')" != shown ]
check "the question window stays hidden" [ "$(wintool state Hushden)" = hidden ]
check "the word processor still runs" kill -0 $word
check "the browser still runs" kill -0 $chrome
check "nothing was closed" [ "$(wintool window-count 'Inbox - Chrome')" = 1 ]

wintool close Hushden
wait_exit $app 15
check "the program ended (got $EXIT_CODE)" [ "$EXIT_CODE" = 0 ]
check "the taskbar is visible after the exit" [ "$(wintool taskbar-visible)" = 1 ]
wintool close "Report - Word"; wintool close "Inbox - Chrome"
wait_exit $word 10; wait_exit $chrome 10
