# The strip's app buttons as a person meets them. The word processor (the fake app,
# registered under App Paths) is not running when "write" closes the room: its button
# shows its own icon, taken out of its executable and cached, in grey. A click starts
# it; once it is in front its button shows the icon in colour, and a click puts it
# away; another click brings it back. Once its last window has closed the strip stays
# in view (not the backdrop). Started again with three windows, resting the
# pointer on its button opens the window list with three tiles, and choosing the last
# tile brings that window to the front.
source "$ROOT/tests/e2e/lib/e2e.sh"
data=$(new_data_folder strip_buttons)
E2E_DATA=$data
APP_PATHS='HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths\winword.exe'
ICON_FRAME="$BUILD/win/doors/door5.ico[2]"  # the 32 px frame of the fake app's icon
STRIP_BG='#1A1A1A'
ENTRY_BG='#141414'
word=""; chrome=""

cat >"$data/config.json" <<'EOF'
{"intro_hint_seen": true, "start_at_login_set_up": true, "desktop_shortcut_offered": true}
EOF
$WINE reg add "$APP_PATHS" /ve /d "$(windows_path "$BUILD/win/bin/winword.exe")" /f >/dev/null 2>&1 ||
  fail "the word processor was registered under App Paths"
forget_registration() { $WINE reg delete "$APP_PATHS" /f >/dev/null 2>&1 || true; }

# ---- picture helpers --------------------------------------------------------------------
# The rows of the strip that the screen shows, cut out of a screenshot of the root
# window, into $2.
strip_rows() { # screenshot out
  convert "$1" -crop "${strip_width}x${strip_rows_shown}+${strip_left}+${strip_top}" +repage "$2"
}
# An icon drawn on the strip's background, as the button shows it at rest.
on_strip() { convert "$1" -background "$STRIP_BG" -flatten "$2"; }
# Pixels of two pictures of the same size that differ by more than a little.
differing() { compare -metric AE -fuzz 4% "$1" "$2" null: 2>&1 | cut -d' ' -f1 || true; }
# Where the icon stands across the strip: finds rows 6 to 13 of it (on the strip's
# background) in the strip's rows; prints the icon's left edge.
find_icon_x() { # strip-rows icon
  convert "$2" -background "$STRIP_BG" -flatten -crop 24x8+0+6 +repage "$E2E_TMP/band.png"
  compare -metric AE -fuzz 4% -dissimilarity-threshold 1 -subimage-search "$1" "$E2E_TMP/band.png" null: 2>&1 |
    sed -n 's/.*@ \([0-9]*\),[0-9]*.*/\1/p' | head -n 1 | grep .
}
# How many pixels differ between the icon and the rows of it that the strip shows
# with the icon's top at $3 (above the strip when negative, the button being taller
# than the strip); sets shown_rows and icon_differs.
icon_differs_at() { # strip-rows icon top
  local top=$3 first last
  first=$((top < 0 ? -top : 0)); last=$((top + 24 > strip_rows_shown ? strip_rows_shown - top : 24))
  shown_rows=$((last - first))
  on_strip "$2" "$E2E_TMP/flat.png"
  convert "$E2E_TMP/flat.png" -crop "24x${shown_rows}+0+${first}" +repage "$E2E_TMP/want.png"
  convert "$1" -crop "24x${shown_rows}+${icon_x}+$((top + first))" +repage "$E2E_TMP/got.png"
  icon_differs=$(differing "$E2E_TMP/want.png" "$E2E_TMP/got.png")
}
# The icon's top on the strip: of the places where at least 12 of its rows show,
# the one where it matches best (its middle rows alike, the band alone cannot tell).
find_icon_top() { # strip-rows icon
  local top best=999999
  for top in $(seq $((12 - 24)) $((strip_rows_shown - 12))); do
    icon_differs_at "$1" "$2" "$top"
    if [ "${icon_differs:-999999}" -lt "$best" ]; then best=$icon_differs; icon_top=$top; fi
  done
}
# True when at most 5% of the pixels of the icon's rows that show differ from the
# strip at (icon_x, icon_top).
icon_drawn() { # strip-rows icon
  icon_differs_at "$1" "$2" "$icon_top"
  [ "$shown_rows" -ge 12 ] && [ "${icon_differs:-999}" -le $((24 * shown_rows / 20)) ]
}
# A fresh screenshot whose strip shows the icon (grey or colour) at its place.
strip_shows() { # icon
  import -window root "$E2E_TMP/now.png" && strip_rows "$E2E_TMP/now.png" "$E2E_TMP/now-strip.png" &&
    icon_drawn "$E2E_TMP/now-strip.png" "$1"
}
# The pointer away from the strip, where nothing of ours is.
pointer_away() { xdotool mousemove 640 60; }

pointer_away
start_packaged "$data"
trap 'forget_registration; finish "${app:-}"' EXIT
bring_to_front Hushden
xdotool type --delay 40 "write for 30m"
xdotool key Return
wait_for "the session is written down" 10 query_is 'SELECT intention FROM sessions' "write"
strip=$(wintool wait-window "Hushden strip" 5000) || fail "the strip is shown"
read -r _ strip_left strip_top strip_right strip_bottom <<<"$strip"
read -r screen_width screen_height <<<"$(xdotool getdisplaygeometry)"
strip_left=$((strip_left < 0 ? 0 : strip_left))
strip_width=$(((strip_right < screen_width ? strip_right : screen_width) - strip_left))
strip_rows_shown=$(((strip_bottom < screen_height ? strip_bottom : screen_height) - strip_top))
echo "note: the strip shows ${strip_rows_shown} rows at the bottom of a ${screen_width}x${screen_height} screen"

# ---- the icon: extracted, cached, drawn ---------------------------------------------------
grey="$data/icons/winword.exe.grey.png"; colour="$data/icons/winword.exe.colour.png"
wait_for "the icons were cached" 15 '[ -s "$grey" ] && [ -s "$colour" ]'
check "the strip's cached icon is 24 px" [ "$(identify -format '%wx%h' "$colour")" = 24x24 ]
# Drawn at 32 px out of the executable, the large copy is the icon's own 32 px frame:
# alike in every opaque pixel (the soft edge comes back premultiplied, as drawn).
opaque_part() { convert "$1" -channel A -threshold 99% +channel -background black -flatten "$2"; }
opaque_part "$data/icons/winword.exe.large.png" "$E2E_TMP/large.png"
opaque_part "$ICON_FRAME" "$E2E_TMP/frame.png"
d=$(differing "$E2E_TMP/large.png" "$E2E_TMP/frame.png")
check "the cached large icon is the fake app's own (${d} of 1024 pixels differ)" [ "${d:-999}" -le 10 ]
check "the grey icon is another picture" [ "$(differing "$colour" "$grey")" -gt 100 ]
# The button shows the icon once the worker has brought it; until then its name.
found=""
for i in $(seq 1 50); do
  import -window root "$SHOTS/strip-buttons.png"
  strip_rows "$SHOTS/strip-buttons.png" "$E2E_TMP/strip.png"
  if found=$(find_icon_x "$E2E_TMP/strip.png" "$grey"); then break; fi
  sleep 0.2
done
[ -n "$found" ] || fail "the grey icon shows on the strip"
icon_x=$found
find_icon_top "$E2E_TMP/strip.png" "$grey"
echo "ok: the icon stands at x ${icon_x}, its top at ${icon_top} of the strip's rows"
check "the strip draws the cached grey icon" icon_drawn "$E2E_TMP/strip.png" "$grey"
echo "note: ${icon_differs} of the $((24 * shown_rows)) pixels in the ${shown_rows} rows shown differ"
convert "$E2E_TMP/strip.png" -crop 520x${strip_rows_shown}+$((icon_x - 260))+0 +repage -scale 300% \
  "$SHOTS/strip-buttons-zoomed.png"
button_x=$((strip_left + icon_x + 12)); button_y=$((strip_top + strip_rows_shown / 2))

# ---- a click starts the app; in front, a click puts it away; another brings it back --------
check "the word processor is not running" [ "$(wintool window-count Document)" = 0 ]
click_at $button_x $button_y
pointer_away
wintool wait-window Document 20000 >/dev/null || fail "a click on the button started the word processor"
echo "ok: a click on the button started the word processor"
wait_for "it came to the front" 10 wintool wait-foreground Document 500
# The button lights (the colour icon) once the program has seen the app in front.
wait_for "the button shows the colour icon while the app is in front" 10 strip_shows "$colour"
import -window root "$SHOTS/strip-buttons-front.png"
click_at $button_x $button_y
pointer_away
wait_for "a click put it away" 5 state_is Document minimised
wait_for "and logged it" 5 log_has "$data" "Put winword.exe away again"
click_at $button_x $button_y
pointer_away
wait_for "another click brought it back" 5 state_is Document shown
wait_for "to the front" 5 wintool wait-foreground Document 500
wait_for "and logged it" 5 log_has "$data" "Focused winword.exe"
wintool close Document
wait_for "the word processor ended" 10 '[ "$(wintool window-count Document)" = 0 ]'
# With the last app window gone the strip stays in view, its button grey again.
wait_for "the strip still shows its button" 5 strip_shows "$grey"

# ---- the window list ------------------------------------------------------------------------
$WINE "$BUILD/win/bin/winword.exe" "captioned=Chapter One" "captioned=Chapter Two" "captioned=Chapter Three" \
  >"$E2E_TMP/word.log" 2>&1 &
word=$!
trap 'forget_registration; finish "${app:-}" "${word:-}"' EXIT
for t in "Chapter One" "Chapter Two" "Chapter Three"; do
  wintool wait-window "$t" 20000 >/dev/null || fail "the word processor opened \"$t\""
done
# The window that opened first lies at the back: it is the list's last tile.
wait_for "the last window opened is in front" 5 wintool wait-foreground "Chapter Three" 500
xdotool mousemove $button_x $button_y
list=$(wintool wait-window "Hushden window list" 5000) ||
  fail "resting on the button opened the window list (in front: $(wintool foreground);" \
    "under the pointer: $(wintool window-at $button_x $button_y))"
read -r _ list_left list_top list_right list_bottom <<<"$list"
echo "ok: the window list opened at ($list_left, $list_top), $((list_right - list_left))x$((list_bottom - list_top))"
# The tiles' thumbnail boxes (empty under Wine) cross a row near the list's bottom.
boxes_in_row() {
  import -window root "$SHOTS/strip-window-list.png"
  row_y=$((list_bottom - 40))
  boxes=($(convert "$SHOTS/strip-window-list.png" -crop "$((list_right - list_left))x1+${list_left}+${row_y}" +repage \
    -depth 8 txt:- | awk -v want="$ENTRY_BG" '
      NR > 1 { split($1, at, ","); x = at[1] + 0; dark = index($0, want) > 0
               if (dark && !run) { start = x; run = 1 }
               if (!dark && run) { if (x - start >= 20) printf "%d:%d ", start, x - 1; run = 0 } }
      END { if (run && x - start >= 20) printf "%d:%d ", start, x }'))
  [ ${#boxes[@]} = 3 ]
}
wait_for "the list shows three tiles" 5 boxes_in_row
echo "note: the boxes run ${boxes[*]} along row ${row_y}"
# Choosing the last tile: the pointer goes up from the button into the list.
IFS=: read -r box_start box_end <<<"${boxes[2]}"
xdotool mousemove $((list_left + (box_start + box_end) / 2)) "$row_y"
sleep 0.4
import -window root "$SHOTS/strip-window-list-pointed.png"
check "the list stays open with the pointer on it" [ "$(wintool state 'Hushden window list')" = shown ]
xdotool click 1
wait_for "choosing the last tile brought its window to the front" 5 wintool wait-foreground "Chapter One" 500
wait_for "and closed the list" 5 '[ "$(wintool state "Hushden window list")" != shown ]'
pointer_away

wintool close "Chapter One"
wait_exit $word 10
wintool close Hushden
wait_exit $app 15
[ "$EXIT_CODE" = 0 ] || { kill $app 2>/dev/null || true; }
