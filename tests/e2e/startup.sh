# The packaged program starts as a user would, shows its black full-screen question
# window titled "Hushden", repairs a taskbar left hidden, logs its start, and ends
# with code 0 when the question window is closed with Alt+F4.
source "$ROOT/tests/e2e/lib/e2e.sh"
data=$(new_data_folder startup)

wintool hide-taskbar
check "the taskbar starts hidden, as a crashed run leaves it" [ "$(wintool taskbar-visible)" = 0 ]

ROOM_HOME=$(windows_path "$data") $WINE "$PACKAGED" >"$E2E_TMP/run.log" 2>&1 &
app=$!
geometry=$(wintool wait-window Hushden 20000) || fail "the question window did not show"
read -r _pid left top right bottom <<<"$geometry"
check "the question window covers the screen" [ "$left $top $right $bottom" = "0 0 1280 800" ]
check "the taskbar is shown again at start" [ "$(wintool taskbar-visible)" = 1 ]
sleep 0.5
import -window root "$SHOTS/question-window.png"
check "the screen is black where the question window is" \
  [ "$(convert "$SHOTS/question-window.png" -crop 200x200+540+500 -format '%[fx:maxima.r+maxima.g+maxima.b]' info:)" = 0 ]
check "the start line" log_matches "$data" '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8},[0-9]{3} Hushden 1\.1 \(built [0-9-]{10} [0-9:]{5}\)\.$'
check "past the single-copy check" log_has "$data" "Past the single-copy check; starting."
check "the screen line" log_has "$data" "Screen 1280x800, taskbar height"

xdotool key --clearmodifiers alt+F4
wait_exit $app 15; code=$EXIT_CODE
check "Alt+F4 ends the program with code 0 (got $code)" [ "$code" = 0 ]
check "the taskbar is visible after the exit" [ "$(wintool taskbar-visible)" = 1 ]
check "no Hushden window is left" [ "$(wintool window-count Hushden)" = 0 ]
