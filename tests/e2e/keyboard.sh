# A session from the keyboard alone, with no pointer event at all: "write for 5m" typed
# into the opening screen; Ctrl+Alt+H brings the keyboard to the strip, Return opens the
# quick menu, Down and Up to "Options" and Return; in Options Tab goes to the first check box
# ("Show itinerary"), Space ticks it, Return saves (config.json holds the change); Right
# on the row of tabs shows the Rooms page, where Tab reaches an app tile; back on the strip the quick menu's first row
# ends the session. Screenshots of the focus ring on the strip's chip, a menu row (a
# button), the check box and the tile are kept.
source "$ROOT/tests/e2e/lib/e2e.sh"
data=$(new_data_folder keyboard)
E2E_DATA=$data
word=""; chrome=""  # no fake apps here

cat >"$data/config.json" <<'JSON'
{"start_at_login_set_up": true, "desktop_shortcut_offered": true, "tray_hint_seen": true,
 "intro_hint_seen": true, "open_with_itinerary": false}
JSON
config_value() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1])).get(sys.argv[2]))' "$data/config.json" "$1"; }
read -r screen_width screen_height <<<"$(xdotool getdisplaygeometry)"
# The longest run of the ring's colour in a part of a screenshot, as "length y x".
longest_ring_run() { # screenshot x y width height
  convert "$1" -crop "${4}x${5}+${2}+${3}" +repage txt:- 2>/dev/null | grep -i " #F2EDE4" |
    sed -E 's/^([0-9]+),([0-9]+):.*/\2 \1/' | sort -n -k1,1 -k2,2 |
    awk -v ox="$2" -v oy="$3" '
      $1 != y || $2 != last + 1 { if (n > best) { best = n; by = y; bx = first } y = $1; first = $2; n = 0 }
      { last = $2; n++ }
      END { if (n > best) { best = n; by = y; bx = first } print best + 0, by + oy, bx + ox }'
}
# Keys go to the window in front; without a pointer nothing can be clicked to fix that.
in_front() { wintool wait-foreground "$1" 3000 || fail "\"$1\" is in front for the keys"; }

start_packaged "$data"
in_front Hushden
xdotool type --delay 40 "write for 5m"
xdotool key Return
wait_for "the session starts" 10 query_is 'SELECT intention, planned_duration_minutes FROM sessions' "write|5"
wait_for "the strip is shown" 5 state_is "Hushden strip" shown
wait_for "the strip's key combination is registered" 5 log_has "$data" "The strip takes the keyboard with Ctrl+Alt+H"
# A room that offers apps shows its collection first; Escape closes it.
if wintool wait-window "This room's collection" 2500 >/dev/null; then
  xdotool key Escape
  wait_for "Escape closes the collection" 5 'not state_is "This room'"'"'s collection" shown'
fi

xdotool key ctrl+alt+h
wait_for "the key combination brings the keyboard to the strip" 5 log_has "$data" "The strip has the keyboard"
wintool wait-foreground "Hushden strip" 3000 || fail "the strip is in front"
sleep 0.5
import -window root "$SHOTS/keyboard-strip-chip.png"
read -r len _ _ <<<"$(longest_ring_run "$SHOTS/keyboard-strip-chip.png" 0 $((screen_height - 80)) 400 80)"
check "a ring shows round the \"Menu\" chip (a run of $len pixels)" [ "$len" -ge 16 ]

xdotool key Return
wintool wait-window "Hushden menu" 3000 >/dev/null || fail "Return on the chip opens the quick menu"
sleep 0.6
import -window root "$SHOTS/keyboard-menu-row.png"
read -r _ menu_left menu_top menu_right menu_bottom <<<"$(wintool wait-window 'Hushden menu' 1000)"
read -r len _ _ <<<"$(longest_ring_run "$SHOTS/keyboard-menu-row.png" "$menu_left" "$menu_top" \
  $((menu_right - menu_left)) $((menu_bottom - menu_top)))"
check "a ring shows round the menu's first row, a button (a run of $len pixels)" [ "$len" -ge 150 ]
# Down to the last row ("Lock the door"), then Up to "Options" above it.
xdotool key --delay 60 Down Down Down Down Down Down Down Down Down Down Down Down Up
xdotool key Return
wintool wait-window Options 5000 >/dev/null || fail "Down to \"Options\" and Return open the settings window"
in_front Options
sleep 2
# The row of tabs (one stop), "At login", then "Show itinerary".
xdotool key --delay 80 Tab Tab Tab
sleep 0.5
import -window root "$SHOTS/keyboard-check-box.png"
read -r len _ _ <<<"$(longest_ring_run "$SHOTS/keyboard-check-box.png" 0 0 $((screen_width / 2)) $((screen_height - 100)))"
check "a ring shows round the check box (a run of $len pixels)" [ "$len" -ge 24 ]
xdotool key space
# Back to the row of tabs, Right goes to "Rooms" and shows its page; Tab until the ring
# goes round an app tile (right of the list column).
xdotool key --delay 80 shift+Tab shift+Tab
xdotool key Right
sleep 1
found=0
# Past the first rows of the list at once (a screenshot per key costs seconds here).
xdotool key --delay 80 Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab
for i in $(seq 1 48); do
  xdotool key Tab; sleep 0.3
  import -window root "$E2E_TMP/tab.png"
  read -r len _ _ <<<"$(longest_ring_run "$E2E_TMP/tab.png" 340 60 $((screen_width - 340)) $((screen_height - 160)))"
  # A tile is 92 pixels wide; its ring's straight top is that less the rounded corners.
  if [ "$len" -ge 60 ] && [ "$len" -le 92 ]; then found=1; cp "$E2E_TMP/tab.png" "$SHOTS/keyboard-tile.png"; break; fi
done
xdotool key Return
wait_for "Return saves and closes Options" 5 'state_is Options none || state_is Options hidden'
check "config.json holds the ticked box" [ "$(config_value open_with_itinerary)" = True ]
wait_for "the strip is back" 5 state_is "Hushden strip" shown

xdotool key ctrl+alt+h
wait_for "the keyboard is on the strip again" 5 '[ "$(log_text "$data" | grep -c "The strip has the keyboard")" = 2 ]'
xdotool key Return
wintool wait-window "Hushden menu" 3000 >/dev/null || fail "the quick menu opens again"
sleep 0.6
xdotool key Return
wait_for "the first row ends the session" 10 log_has "$data" "Session 1 ended (manual_release)"
wait_for "the Windows taskbar is back" 5 taskbar_is 1
check "the strip is gone" [ "$(wintool state 'Hushden strip')" = hidden ]
check "the ring was seen round an app tile" [ $found = 1 ]

wintool close Hushden
wait_exit $app 15
[ "$EXIT_CODE" = 0 ] || { kill $app 2>/dev/null || true; }
