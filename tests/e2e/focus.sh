# The Focus page after three short sessions as a person has them: "write for 1m" with
# the word processor in front, again after "Something new", then "read for 1m" with a
# reader in front, ended early from the quick menu. Options -> Focus shows today's bar
# with both rooms' colours and the week's totals; "Export…" asks for a file in the
# system's save dialogue and writes every session there as CSV.
source "$ROOT/tests/e2e/lib/e2e.sh"
data=$(new_data_folder focus)
E2E_DATA=$data
cat >"$data/config.json" <<'JSON'
{"start_at_login_set_up": true, "desktop_shortcut_offered": true, "tray_hint_seen": true}
JSON

read -r screen_width screen_height <<<"$(xdotool getdisplaygeometry)"
door_x=$((screen_width - 10)); door_y=$((screen_height - 10))

# The rooms' colours on the chart: "write" is the first room, "read" the tenth.
WRITE_COLOUR="#3282F6"; READ_COLOUR="#F2994A"

start_word_and_browser
# A reader: the fake app under the reader's name.
cp "$BUILD/win/bin/winword.exe" "$E2E_TMP/acrord32.exe"
$WINE "$E2E_TMP/acrord32.exe" "captioned=Paper - Reader" >"$E2E_TMP/reader.log" 2>&1 &
reader=$!
wintool wait-window "Paper - Reader" 20000 >/dev/null || fail "the reader did not open"

start_packaged "$data"
trap 'finish "${app:-}" "${word:-}" "${chrome:-}" "${reader:-}"' EXIT

# Brings an app of the room back and works in it: a click on its window.
work_in() { # title
  local rect
  wintool restore "$1" >/dev/null || fail "$1 comes back"
  rect=$(wintool wait-window "$1" 3000) || fail "$1 is shown"
  set -- $rect
  click_at $((($2 + $4) / 2)) $((($3 + $5) / 2))
}
# Waits for the question at a session's end and answers "Something new" with the next one.
something_new() { # next-intention
  wintool wait-window Hushden 80000 >/dev/null || fail "the question came back at the end"
  bring_to_front Hushden
  xdotool key Right Return
  sleep 0.5
  bring_to_front Hushden
  xdotool type --delay 40 "$1"
  xdotool key Return
}

bring_to_front Hushden
xdotool type --delay 40 "write for 1m"
xdotool key Return
wait_for "the first session starts" 10 query_is 'SELECT count(*) FROM sessions' 1
sleep 1
work_in "Report - Word"
something_new "write for 1m"
wait_for "the second session starts" 10 query_is 'SELECT count(*) FROM sessions' 2
check "the first ended by its timer" log_has "$data" "Session 1 ended (timer)"
sleep 1
work_in "Report - Word"
something_new "read for 1m"
wait_for "the third session starts" 10 query_is 'SELECT count(*) FROM sessions' 3
sleep 1
work_in "Paper - Reader"
sleep 12
open_quick_menu
ended=0
end_session_in_quick_menu "$data" 3 && ended=1
check "the third session was ended early" [ $ended = 1 ]
check "focus was recorded in both rooms' apps" \
  query_is "SELECT count(DISTINCT process_name) FROM usage_intervals WHERE process_name IN ('winword.exe', 'acrord32.exe')" 2

# ---- Options -> Focus ------------------------------------------------------------------
wait_for "the room is open" 5 taskbar_is 1
xdotool mousemove $((door_x - 60)) "$door_y"; sleep 0.2
xdotool mousemove "$door_x" "$door_y"; sleep 0.3
xdotool click 3; sleep 0.8
click_at $((door_x - 40)) $((door_y - 38))
wintool wait-window Options 5000 >/dev/null || fail "\"Options\" in the door's menu opens the settings window"
wintool wait-foreground Options 3000 || fail "the settings window comes to the front"
sleep 1
# The tabs' row: the tabs not on show are muted; "Focus", the last, ends furthest right.
import -window root "$E2E_TMP/tabs.png"
focus_tab_right=$(convert "$E2E_TMP/tabs.png" -crop "${screen_width}x44+0+20" +repage txt:- 2>/dev/null |
  grep -i " #858585" | sed -E 's/^([0-9]+),.*/\1/' | sort -n | tail -1)
[ -n "$focus_tab_right" ] || fail "the tabs are found"
click_at $((focus_tab_right - 20)) 42
sleep 2
import -window root "$SHOTS/focus.png"
chart_has() { # colour
  convert "$SHOTS/focus.png" -crop "${screen_width}x$((screen_height - 200))+0+70" +repage txt:- 2>/dev/null |
    grep -i " $1" >/dev/null  # reads to the end: an early exit would fail the pipe
}
check "today's bar shows the write room's colour" chart_has "$WRITE_COLOUR"
check "and the read room's" chart_has "$READ_COLOUR"

# ---- Export… ---------------------------------------------------------------------------
# The page's top row: the arrows on the left, "Export…" the rightmost button.
export_x=$(convert "$SHOTS/focus.png" -crop "${screen_width}x60+0+70" +repage txt:- 2>/dev/null |
  grep -i " #1A1A1A" | sed -E 's/^([0-9]+),([0-9]+):.*/\1 \2/' | sort -n | tail -1)
[ -n "$export_x" ] || fail "\"Export…\" is found"
read -r ex ey <<<"$export_x"
click_at $((ex - 20)) $((ey + 70))
wintool wait-window "Export your sessions" 10000 >/dev/null || fail "\"Export…\" opens the save dialogue"
sleep 1
import -window root "$SHOTS/focus-export-dialogue.png"
target="$E2E_TMP/week.csv"
xdotool key ctrl+a
xdotool type --delay 20 "$(windows_path "$target")"
xdotool key Return
wait_for "the file is written" 10 '[ -s "$target" ]'
wait_for "and the export logged" 5 log_has "$data" "Exported 3 sessions as CSV"
check "it starts with the byte-order mark and the heading" \
  [ "$(head -c 60 "$target" | od -An -c | tr -d ' \n' | head -c 12)" = "357273277Sta" ]
check "it holds the three sessions" [ "$(tr -d '\r' <"$target" | tail -n +2 | wc -l)" = 3 ]
check "the read session ended early" grep -q ',read,read,1,[0-9.]*,ended early,0' "$target"
check "the write sessions finished" [ "$(grep -c ',write,write,1,[0-9.]*,finished,0' "$target")" = 2 ]
sleep 1
import -window root "$SHOTS/focus-exported.png"

xdotool key Escape
wait_for "Escape closes Options" 5 'state_is Options none || state_is Options hidden'
wintool close Hushden
wait_exit $app 15
check "the program ended (got $EXIT_CODE)" [ "$EXIT_CODE" = 0 ]
wintool close "Report - Word"; wintool close "Inbox - Chrome"; wintool close "Paper - Reader"
wait_exit $word 10; wait_exit $chrome 10; wait_exit $reader 10
