# The door in the notification area as the way back in, and one copy per data folder:
# Escape hides the question window and a click on the door shows it again; a session
# ended with "End Session" in the quick menu, then a click on the door brings the
# opening screen back; the door's menu opens with a right click; a second copy started
# by the user exits at once and brings the first to the front; one started at login
# exits without bringing anything forward; after "Quit" the icon and room.pid are gone.
source "$ROOT/tests/e2e/lib/e2e.sh"
data=$(new_data_folder tray)
E2E_DATA=$data
word=""; chrome=""  # no fake apps here

# Wine's taskbar draws the notification icons at its right end; with one icon, the
# newest sits 10 px from the screen's right and bottom edges.
read -r screen_width screen_height <<<"$(xdotool getdisplaygeometry)"
door_x=$((screen_width - 10)); door_y=$((screen_height - 10))
# The pointer comes onto the icon from beside it, as a person's does (Wine's taskbar
# passes on a click after a menu only once the pointer has moved onto the icon again).
click_the_door() {
  xdotool mousemove $((door_x - 60)) "$door_y"; sleep 0.2
  xdotool mousemove "$door_x" "$door_y"; sleep 0.3
  xdotool click "${1:-1}"; sleep 0.3
}
pid_file_is() { [ "$(tr -d '\r\n' <"$data/room.pid" 2>/dev/null)" = "$1" ]; }

start_packaged "$data"
wait_for "room.pid is written" 5 '[ -s "$data/room.pid" ]'
recorded=$(cat "$data/room.pid")
wait_for "the tray icon is added" 5 '[ "$(wintool window-count "Room tray window")" = 1 ]'
sleep 0.5

# Escape, then the door.
bring_to_front Hushden
xdotool key Escape
wait_for "Escape hides the question window" 5 state_is Hushden hidden
wait_for "the Windows taskbar is visible" 5 taskbar_is 1
click_the_door
wait_for "a click on the door shows the question window again" 5 state_is Hushden shown
check "and it comes to the front" wintool wait-foreground Hushden 3000

# The door's menu, looked at and closed with Escape.
bring_to_front Hushden
xdotool key Escape
wait_for "the question window is hidden again" 5 state_is Hushden hidden
click_the_door 3
sleep 0.8
import -window root "$SHOTS/tray_menu.png"
xdotool key Escape
sleep 0.5
check "the menu chose nothing" bash -c "! grep -q 'Tray menu: item' '$data/room.log'"

# A session ended from the quick menu; the door brings the opening screen back.
# Wine's taskbar lets the first click after a popup menu go by unreported (the menu's
# owner, our hidden window, is in front then); a person clicks again.
click_the_door
for i in $(seq 1 10); do state_is Hushden shown && break; sleep 0.2; done
if ! state_is Hushden shown; then echo "note: the first click after the menu went by; clicking again"; click_the_door; fi
wait_for "the question window is back for a session" 5 state_is Hushden shown
bring_to_front Hushden
xdotool type --delay 40 "write for 10m"
xdotool key Return
wait_for "the session starts" 10 log_has "$data" "Session apps: "
wait_for "the Windows taskbar is hidden" 5 taskbar_is 0
open_quick_menu
end_session_in_quick_menu "$data" 1 || fail "\"End Session\" in the quick menu ends the session"
check "\"End Session\" in the quick menu ends the session" log_has "$data" "Session 1 ended (manual_release)"
wait_for "the Windows taskbar is back" 5 taskbar_is 1
check "the question window stays hidden" state_is Hushden hidden
sleep 0.5
click_the_door
wait_for "a click on the door brings the opening screen back" 5 state_is Hushden shown

# A second copy started by the user: it exits within 3 s and the first comes forward.
bring_to_front Hushden
xdotool key Escape
wait_for "the question window is hidden before the second copy" 5 state_is Hushden hidden
ROOM_HOME=$(windows_path "$data") $WINE "$PACKAGED" >"$E2E_TMP/second.log" 2>&1 &
second=$!
wait_exit $second 3
check "the second copy exited within 3 s with code 0 (got $EXIT_CODE)" [ "$EXIT_CODE" = 0 ]
check "the first copy still runs" kill -0 $app
check "one question window" [ "$(wintool window-count Hushden)" = 1 ]
check "room.pid still names the first copy" pid_file_is "$recorded"
check "the second copy logged why it left" log_has "$data" "Another copy of Room is already running (PID $recorded) — exiting."
check "and asked the first forward" log_has "$data" "Asked the running copy (PID $recorded) to come forward."
wait_for "the first copy heard it" 3 log_has "$data" "Another copy asked us to come forward."
wait_for "the first copy's question window comes to the front" 3 state_is Hushden shown
check "in front" wintool wait-foreground Hushden 2000

# A second copy at login: it exits without bringing anything forward.
bring_to_front Hushden
xdotool key Escape
wait_for "the question window is hidden before the login copy" 5 state_is Hushden hidden
asked=$(log_text "$data" | grep -c "Another copy asked us to come forward.")
ROOM_HOME=$(windows_path "$data") $WINE "$PACKAGED" --login >"$E2E_TMP/login.log" 2>&1 &
second=$!
wait_exit $second 3
check "the login copy exited within 3 s with code 0 (got $EXIT_CODE)" [ "$EXIT_CODE" = 0 ]
check "it logged its start at login" log_has "$data" "at login."
sleep 1
check "nothing was asked to come forward" \
  [ "$(log_text "$data" | grep -c "Another copy asked us to come forward.")" = "$asked" ]
check "the question window stays hidden" state_is Hushden hidden
check "the first copy still runs" kill -0 $app

# "Quit" from the door's menu: the icon and room.pid go with the program.
# "Quit" is the menu's last row; the menu opens up and to the left of the pointer, so
# the row sits just above it.
quit_from_the_menu() {
  click_the_door 3; sleep 0.8
  xdotool mousemove $((door_x - 40)) $((door_y - 20)); sleep 0.3; xdotool click 1
}
quit_from_the_menu
for i in $(seq 1 50); do kill -0 $app 2>/dev/null || break; sleep 0.1; done
if kill -0 $app 2>/dev/null; then
  import -window root "$SHOTS/tray_quit_retry.png"
  echo "note: the menu did not open at the first click; opening it again"
  quit_from_the_menu
fi
wait_exit $app 10
if [ "$EXIT_CODE" = timeout ]; then fail "\"Quit\" in the door's menu ends the program"; fi
check "the program ended with code 0 (got $EXIT_CODE)" [ "$EXIT_CODE" = 0 ]
check "by \"Quit\"" log_has "$data" "Quit chosen; closing Room."
check "room.pid is gone" [ ! -e "$data/room.pid" ]
check "the tray window is gone" [ "$(wintool window-count "Room tray window")" = 0 ]
check "the taskbar is visible after the exit" taskbar_is 1
