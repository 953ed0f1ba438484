# A screen reader's way through Hushden: another process reads the windows through
# the system's accessibility interface (a11y_client.exe, which knows nothing of the
# toolkit). It reads the opening screen, then, with a session started from the
# keyboard, presses the strip's "Menu" chip and the quick menu's "Options" row by their
# names and roles, reads Options' tree, reads a check box's state before and after
# ticking it, and presses "Save": config.json holds the ticked setting. The session
# ends through the quick menu's "End Session" row, found the same way.
source "$ROOT/tests/e2e/lib/e2e.sh"
data=$(new_data_folder screen_reader)
E2E_DATA=$data
word=""; chrome=""  # no fake apps here
cat >"$data/config.json" <<'JSON'
{"start_at_login_set_up": true, "desktop_shortcut_offered": true, "tray_hint_seen": true,
 "intro_hint_seen": true}
JSON
A11Y="$BUILD/win/bin/a11y_client.exe"
a11y() { $WINE "$A11Y" "$@" 2>>"$E2E_TMP/a11y.err" | tr -d '\r'; }
# Whether the tree has a line of this depth-less form: role, states (a prefix), name.
tree_has() { # tree-file role states name
  awk -F'\t' -v r="$2" -v s="$3" -v n="$4" '$2 == r && index($3, s) == 1 && $4 == n { found = 1 } END { exit !found }' "$1"
}
config_value() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1])).get(sys.argv[2]))' "$data/config.json" "$1"; }

start_packaged "$data"

# ---- the opening screen ---------------------------------------------------------------
a11y tree Hushden >"$E2E_TMP/opening.txt"
cp "$E2E_TMP/opening.txt" "$SHOTS/screen-reader-opening.txt"
check "the opening screen is one window to a reader" tree_has "$E2E_TMP/opening.txt" window "" Hushden
check "its question is read" tree_has "$E2E_TMP/opening.txt" text "" "What do you want to do?"
check "its field is named by the question" tree_has "$E2E_TMP/opening.txt" entry "" "What do you want to do?"
check "the close chip is a button named Close" tree_has "$E2E_TMP/opening.txt" button "" Close

# ---- a session from the keyboard, then the strip and the quick menu by name -----------
bring_to_front Hushden
xdotool type --delay 40 "write for 5m"
xdotool key Return
wait_for "the session starts" 15 log_has "$data" "Session apps: "
wintool wait-window "Hushden strip" 5000 >/dev/null || fail "the strip is shown"
sleep 1
check "the strip's Menu chip is pressed as a reader presses it" a11y do "Hushden strip" Menu button
wintool wait-window "Hushden menu" 5000 >/dev/null || fail "the quick menu opens"
sleep 0.6
a11y tree "Hushden menu" >"$E2E_TMP/menu.txt"
check "the quick menu is a menu" tree_has "$E2E_TMP/menu.txt" menu "" "Hushden menu"
check "its Options row is a menu item" tree_has "$E2E_TMP/menu.txt" menuitem "" Options
check "Options is chosen by name and role" a11y do "Hushden menu" Options menuitem
wintool wait-window Options 8000 >/dev/null || fail "Options opens"
wait_for "Options is logged as shown" 8 log_has "$data" "Options shown: "
sleep 1

# ---- Options: the tree, a check box ticked, Save ---------------------------------------
a11y tree Options >"$E2E_TMP/options.txt"
cp "$E2E_TMP/options.txt" "$SHOTS/screen-reader-options.txt"
check "the General tab is read as the selected tab" tree_has "$E2E_TMP/options.txt" tab "unchecked,selected" General
check "the Rooms tab is read as a tab" tree_has "$E2E_TMP/options.txt" tab "" Rooms
check "Save is a button" tree_has "$E2E_TMP/options.txt" button "" Save
check "Show itinerary is a check box" tree_has "$E2E_TMP/options.txt" checkbox "" "Show itinerary"
check "a password field is read as protected" grep -qP '\tentry\t[^\t]*protected' "$E2E_TMP/options.txt"
# The label beside the box reads the same name: the box is found by name and role.
check "Show itinerary reads unticked" [ "$(a11y state Options "Show itinerary" checkbox)" = unchecked ]
check "Show itinerary is ticked by its default action" a11y do Options "Show itinerary" checkbox
check "and then reads ticked" a11y wait-state Options "Show itinerary" checkbox checked 5000 >/dev/null
import -window root "$SHOTS/screen-reader-ticked.png"
check "Save is pressed by name and role" a11y do Options Save button
wait_for "Save closes Options" 8 'state_is Options none || state_is Options hidden'
check "config.json holds the ticked setting" [ "$(config_value open_with_itinerary)" = True ]

# ---- the session ends from the quick menu, by name --------------------------------------
check "the strip's Menu chip is pressed again" a11y do "Hushden strip" Menu button
wintool wait-window "Hushden menu" 5000 >/dev/null || fail "the quick menu opens again"
sleep 0.6
check "End Session is chosen by name and role" a11y do "Hushden menu" "End Session" menuitem
wait_for "the session ends" 10 log_has "$data" "Session 1 ended (manual_release)"
wait_for "the Windows taskbar is back" 5 taskbar_is 1

wintool close Hushden
wait_exit $app 15
[ "$EXIT_CODE" = 0 ] || { kill $app 2>/dev/null || true; }
