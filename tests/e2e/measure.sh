# "--measure" shows the opening screen, then the strip magenta and the
# backdrop green, photographs the screen, reports the edges it found and quits.
source "$ROOT/tests/e2e/lib/e2e.sh"
E2E_DATA=$(new_data_folder measure)
first_run_done "$E2E_DATA"
ROOM_HOME=$(windows_path "$E2E_DATA") $WINE "$PACKAGED" --measure >"$E2E_TMP/run.log" 2>&1 &
wait_exit $! 20; code=$EXIT_CODE
check "the run ends by itself with code 0 (got $code)" [ "$code" = 0 ]
check "it was asked to measure" log_has "$E2E_DATA" "Asked to measure the edges."
check "the opening screen's picture is kept" [ -s "$E2E_DATA/opening.png" ]
check "the measuring picture is kept" [ -s "$E2E_DATA/edges.png" ]
check "the strip's window as the toolkit sees it" log_matches "$E2E_DATA" "Room's taskbar, as the toolkit sees it: mapped True, viewable True, [0-9]+x[0-9]+\+0\+[0-9]+"
check "the strip reaches the right and bottom edges of the 1280x800 screen" \
  log_matches "$E2E_DATA" "Edges measured: the picture is 1280x800; Room's taskbar runs x 0–1279 \(gap at the right 0\), y [0-9]+–799 \(gap at the bottom 0\)"
check "the backdrop covers the desktop from its top-left corner" \
  log_matches "$E2E_DATA" "The room covers x 0-[0-9]+, y 0-[0-9]+ of a 1280x800 desktop"
# The strip's top edge in the picture is where its window starts.
top=$(log_text "$E2E_DATA" | sed -n 's/.*viewable True, [0-9]*x[0-9]*+0+\([0-9]*\)$/\1/p' | tail -n 1)
check "the strip's top edge in the picture is its window's ($top)" log_has "$E2E_DATA" "y $top–799"
check "the taskbar is shown again after the run" taskbar_is 1
cp "$E2E_DATA/edges.png" "$SHOTS/measure-edges.png" 2>/dev/null || true
