# Changing the room from inside, as a person does it with the pointer. A new
# intention with no room ("zzz") asks for a tailored room: the grid offers the running
# apps; picking the browser and starting keeps the browser and puts the word
# processor away. "Start something new" then "write": the browser is put away; it is
# admitted from the quick menu and stays in view when brought back; dismissed again it
# goes away within a second. Locking the door leaves the locked menu.
source "$ROOT/tests/e2e/lib/e2e.sh"
data=$(new_data_folder room_changes)
E2E_DATA=$data
# The rectangle of a window as "left top right bottom".
rect_of() { wintool wait-window "$1" 5000 | cut -d' ' -f2-; }
# The quick menu, opened from the strip's "Menu" chip (after the countdown, which
# shows two-digit minutes in these half-hour sessions); answers its rectangle once
# it has slid up.
open_menu() {
  local s; s=($(rect_of "Hushden strip"))
  click_at $((s[0] + 76)) $(((s[1] + s[3]) / 2))
  wintool wait-window "Hushden menu" 5000 >/dev/null ||
    { import -window root "$SHOTS/room-changes-no-menu.png"; fail "the quick menu opened"; }
  sleep 0.6
  menu=($(rect_of "Hushden menu"))
}
# A row of the open menu counted from its bottom edge: rows are 34 px apart, a
# separator between groups takes 13 px more.
click_menu_row() { # rows-above separators-above
  click_at $((menu[0] + 60)) $((menu[3] - 17 - $1 * 34 - $2 * 13))
}
# The first row of the open picker.
click_first_picker_row() {
  local p; p=($(rect_of "Hushden picker"))
  click_at $((p[0] + 60)) $((p[1] + 12 + 23 + 3 + 16))
}

# No essentials in the menu, so that its rows are the same on every machine.
cat >"$data/config.json" <<'EOF'
{"quick_menu_essentials": [], "intro_hint_seen": true, "start_at_login_set_up": true, "desktop_shortcut_offered": true}
EOF

start_word_and_browser

start_packaged "$data"

# ---- a tailored room ----------------------------------------------------------------
bring_to_front Hushden
xdotool type --delay 40 "zzz for 30m"
xdotool key Return
sleep 2
import -window root "$SHOTS/room-changes-tailored.png"
q=($(rect_of Hushden))
# The first tile of the centred grid (798 px wide, 24 px margins): "Chrome" comes
# first by name. Its label (or icon) is the first thing drawn below the two-line
# question in that column.
grid_left=$(((q[0] + q[2]) / 2 - 798 / 2 + 24 + 1))
region_top=$((q[1] + 315))
found=($(convert "$SHOTS/room-changes-tailored.png" -crop 92x110+${grid_left}+${region_top} +repage \
  -fuzz 10% -trim -format '%X %Y %w %h' info: | tr -d '+'))
echo "note: the first tile shows something at ${found[*]} of its column"
[ "${found[2]:-0}" -gt 1 ] || fail "the grid shows a first tile"
click_at $((grid_left + found[0] + found[2] / 2)) $((region_top + found[1] + found[3] / 2))
sleep 0.5
import -window root "$SHOTS/room-changes-tailored-picked.png"
bring_to_front Hushden
xdotool key Return  # "Start session" is selected
wait_for "the tailored room was stored" 5 log_has "$data" "Tailored room created from the prompt: ['chrome.exe']"
wintool wait-state "Report - Word" minimised 5000 >/dev/null || fail "the word processor was put away"
wintool restore "Inbox - Chrome" >/dev/null || fail "the picked browser came back"
sleep 2.5
check "the picked browser stays" [ "$(wintool state 'Inbox - Chrome')" = shown ]

# ---- "write": admit and dismiss ---------------------------------------------------------
# "Start something new": the menu's rows from the bottom are Lock the door | Options,
# Dismiss app, Extend timer | Quick check, Admit app, Start something new, End Session.
open_menu
click_menu_row 6 2
wintool wait-window Hushden 5000 >/dev/null || fail "the question came back"
sleep 1
bring_to_front Hushden
xdotool type --delay 40 "write for 30m"
xdotool key Return
wintool wait-state "Inbox - Chrome" minimised 5000 >/dev/null || fail "the browser was put away in the new room"
sleep 1

open_menu
import -window root "$SHOTS/room-changes-menu.png"
click_menu_row 5 2  # Admit app
wintool wait-window "Hushden picker" 5000 >/dev/null || fail "the admit picker opened"
sleep 0.5
import -window root "$SHOTS/room-changes-admit.png"
click_first_picker_row
wait_for "the browser was admitted" 5 log_has "$data" "Allowed for the rest of this session: chrome.exe"
wintool restore "Inbox - Chrome" >/dev/null || fail "the browser came back"
sleep 2.5
check "the admitted browser stays in view" [ "$(wintool state 'Inbox - Chrome')" = shown ]

open_menu
click_menu_row 2 1  # Dismiss app
wintool wait-window "Hushden picker" 5000 >/dev/null || fail "the dismiss picker opened"
sleep 0.5
import -window root "$SHOTS/room-changes-dismiss.png"
click_first_picker_row  # "Google Chrome" sorts before "Microsoft OneNote" and "Word"
took=$(wintool wait-state "Inbox - Chrome" minimised 1000) || fail "the dismissed browser went away within a second"
echo "ok: the dismissed browser was put away after ${took} ms"

# ---- the door -----------------------------------------------------------------------------
open_menu
click_menu_row 0 0  # Lock the door
sleep 1
xdotool key Left Return  # "No" is the default; "Yes" is on the left
sleep 0.5
open_menu
import -window root "$SHOTS/room-changes-locked-menu.png"
menu_height=$((menu[3] - menu[1]))
# The locked menu holds the heading, "Extend timer", "Dismiss app", "Options", a
# separator and the locked line: much shorter than the open one.
check "the locked menu is short (${menu_height} px)" [ "$menu_height" -lt 220 ]
wait_for "the locked menu was shown" 3 log_has "$data" "Quick menu shown"

wintool close Hushden
wait_exit $app 15
[ "$EXIT_CODE" = 0 ] || { kill $app 2>/dev/null || true; }
wintool close "Report - Word"; wintool close "Inbox - Chrome"
wait_exit $word 10; wait_exit $chrome 10
