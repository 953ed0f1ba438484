# Options, the settings window, opened with the pointer: from the door's menu between
# sessions, where a change left with Escape leaves config.json as it was; then from
# the quick menu during a session, where "Minutes before the end to warn" (the row
# "Countdown shows N minutes before end", shown while "Countdown always visible" is
# off) is changed and saved: config.json holds the new value, the strip comes back and
# its countdown, hidden until then, shows.
source "$ROOT/tests/e2e/lib/e2e.sh"
data=$(new_data_folder options)
E2E_DATA=$data
word=""; chrome=""  # no fake apps here

# The quick menu without the rows that end or lock a session, so that "Options" is its
# last row; the countdown shows in the last 5 minutes only.
cat >"$data/config.json" <<'JSON'
{"start_at_login_set_up": true, "desktop_shortcut_offered": true, "tray_hint_seen": true,
 "countdown_always_visible": false, "countdown_warning_minutes": 5,
 "quick_menu": {"end_session_enabled": false, "finished_new_task_enabled": false,
                "quick_check_enabled": false, "allow_app_enabled": false}}
JSON

read -r screen_width screen_height <<<"$(xdotool getdisplaygeometry)"
door_x=$((screen_width - 10)); door_y=$((screen_height - 10))
config_digest() { md5sum <"$data/config.json" | cut -d' ' -f1; }
config_value() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$data/config.json" "$1"; }

# Runs of one colour in a part of a screenshot, one line each: "y x-first x-last", in
# screen coordinates.
colour_runs() { # screenshot colour x y width height
  convert "$1" -crop "${5}x${6}+${3}+${4}" +repage txt:- 2>/dev/null | grep -i " $2" |
    sed -E 's/^([0-9]+),([0-9]+):.*/\2 \1/' | sort -n -k1,1 -k2,2 |
    awk -v ox="$3" -v oy="$4" '
      $1 != y || $2 != last + 1 { if (started) print y + oy, first + ox, last + ox; y = $1; first = $2; started = 1 }
      { last = $2 }
      END { if (started) print y + oy, first + ox, last + ox }'
}
# Bright pixels (text) in the strip's left zone.
strip_text_pixels() { # screenshot
  local rect left top bottom
  rect=$(wintool wait-window "Hushden strip" 3000) || fail "the strip is shown"
  read -r _ left top _ bottom <<<"$rect"
  [ "$bottom" -le "$screen_height" ] || bottom=$screen_height
  convert "$1" -crop "360x$((bottom - top))+$left+$top" +repage -colorspace Gray -threshold 70% \
    -format '%[fx:int(mean*w*h+0.5)]' info:
}
# "Further options": the lowest button of the secondary colour in the left half,
# above the banner and the footer. Prints "x y right" of its middle and right edge.
further_options_button() { # screenshot
  colour_runs "$1" "#1A1A1A" 0 0 $((screen_width / 2)) $((screen_height - 96)) |
    awk '$3 - $2 > 150 { y = $1; a = $2; b = $3 } END { if (y) print int((a + b) / 2), y - 15, b }'
}
# The topmost numeric field right of the first column: a run of the field colour at
# least 50 pixels long. Prints its middle.
first_field_right_of() { # screenshot x
  colour_runs "$1" "#141414" "$2" 0 $((screen_width - $2)) $((screen_height - 96)) |
    awk '$3 - $2 >= 50 { print int(($2 + $3) / 2), $1 + 15; exit }'
}
# The "Save" button: the accent colour in the footer.
save_button() { # screenshot
  colour_runs "$1" "#2B70D6" 0 $((screen_height - 64)) "$screen_width" 64 |
    awk 'NR == 1 { a = $2; b = $3; t = $1 } { y = $1 } END { if (NR) print int((a + b) / 2), int((t + y) / 2) }'
}
# Opens "Further options" and answers with the middle of the countdown's field.
further_options_and_countdown_field() { # shot-name
  local shot="$E2E_TMP/general.png" button x y right field
  import -window root "$shot"
  button=$(further_options_button "$shot")
  [ -n "$button" ] || fail "\"Further options\" is found on the General page"
  read -r x y right <<<"$button"
  click_at "$x" "$y"
  sleep 0.8
  import -window root "$SHOTS/$1.png"
  field=$(first_field_right_of "$SHOTS/$1.png" $((right + 10)))
  [ -n "$field" ] || fail "the countdown's field shows in the further options"
  printf '%s' "$field"
}

start_packaged "$data"

# ---- from the door's menu, left with Escape ------------------------------------------
bring_to_front Hushden
xdotool key Escape
wait_for "Escape hides the question window" 5 state_is Hushden hidden
# The menu opens up and to the left of the pointer; "Options" is the row above "Quit".
xdotool mousemove $((door_x - 60)) "$door_y"; sleep 0.2
xdotool mousemove "$door_x" "$door_y"; sleep 0.3
xdotool click 3; sleep 0.8
click_at $((door_x - 40)) $((door_y - 38))
wintool wait-window Options 5000 >/dev/null || fail "\"Options\" in the door's menu opens the settings window"
wait_for "Options is logged as shown" 5 log_has "$data" "Options shown: "
wintool wait-foreground Options 3000 || fail "the settings window comes to the front"
# The window asks Windows how Hushden starts at login and may store the answer: the
# file as it stands after that is what Escape must leave.
sleep 2
saved_before=$(config_digest)
import -window root "$SHOTS/options-general.png"
field=$(further_options_and_countdown_field options-further)
read -r fx fy <<<"$field"
click_at "$fx" "$fy"
xdotool key End BackSpace BackSpace BackSpace
xdotool type --delay 40 "17"
xdotool key Escape
wait_for "Escape closes the window" 5 'state_is Options none || state_is Options hidden'
check "config.json is as it was, byte for byte" [ "$(config_digest)" = "$saved_before" ]

# ---- from the quick menu during a session, saved -------------------------------------
xdotool mousemove $((door_x - 60)) "$door_y"; sleep 0.2
xdotool mousemove "$door_x" "$door_y"; sleep 0.3; xdotool click 1; sleep 0.5
wait_for "the question window is back" 5 state_is Hushden shown
bring_to_front Hushden
xdotool type --delay 40 "write for 30m"
xdotool key Return
wait_for "the session starts" 10 log_has "$data" "Session apps: "
sleep 1.5
import -window root "$E2E_TMP/before.png"
text_before=$(strip_text_pixels "$E2E_TMP/before.png")

open_quick_menu
read -r _ menu_left menu_top _ menu_bottom <<<"$(wintool wait-window 'Hushden menu' 1000)"
opened=0
for y in $(seq $((menu_bottom - 6)) -8 $((menu_top + 6))); do
  xdotool mousemove $((menu_left + 60)) "$y" click 1
  if wintool wait-window Options 1000 >/dev/null; then opened=1; break; fi
done
check "\"Options\" in the quick menu opens the settings window" [ $opened = 1 ]
wait_for "the strip steps aside" 5 state_is "Hushden strip" hidden
sleep 1
field=$(further_options_and_countdown_field options-further-session)
read -r fx fy <<<"$field"
click_at "$fx" "$fy"
xdotool key End BackSpace BackSpace BackSpace
xdotool type --delay 40 "40"
import -window root "$E2E_TMP/typed.png"
save=$(save_button "$E2E_TMP/typed.png")
[ -n "$save" ] || fail "\"Save\" is found in the footer"
read -r sx sy <<<"$save"
click_at "$sx" "$sy"
wait_for "Save closes the window" 5 'state_is Options none || state_is Options hidden'
check "config.json holds the new warning time" [ "$(config_value countdown_warning_minutes)" = 40 ]
check "and the countdown's other setting as it was" [ "$(config_value countdown_always_visible)" = False ]
wait_for "the strip is back" 5 state_is "Hushden strip" shown
sleep 1.5
import -window root "$SHOTS/options-saved-strip.png"
text_after=$(strip_text_pixels "$SHOTS/options-saved-strip.png")
echo "note: text pixels in the strip's left zone: $text_before before, $text_after after"
check "the countdown now shows (30 minutes left, warned from 40)" [ "$text_after" -gt $((text_before + 40)) ]

wintool close Hushden
wait_exit $app 15
[ "$EXIT_CODE" = 0 ] || { kill $app 2>/dev/null || true; }
