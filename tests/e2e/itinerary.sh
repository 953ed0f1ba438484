# The itinerary as a person meets it, with the plan written into config.json before
# the start. A block that does not ask starts its session by itself within two
# seconds of its minute, and two such blocks back to back run one after the other. A block that asks fills in "write 1m" while the day's
# summary is unanswered; once the summary is answered (a block switched off, a gap
# opened into the add form, "Carry on") the next one is announced and "Open" starts it.
source "$ROOT/tests/e2e/lib/e2e.sh"
word="" chrome=""  # no fake apps here

# A block's minute at least $1 (default 25) seconds away: prints "HH:MM epoch YYYY-MM-DD".
next_minute() {
  local now t
  now=$(date +%s)
  t=$((now - now % 60 + 60))
  [ $((t - now)) -lt "${1:-25}" ] && t=$((t + 60))
  echo "$(date -d "@$t" +%H:%M) $t $(date -d "@$t" +%F)"
}
# The same blocks on every day of the week (the run may cross midnight).
week_of() { # blocks-json
  local d out=""
  for d in mon tue wed thu fri sat sun; do out="$out\"$d\": [$1],"; done
  printf '{%s}' "${out%,}"
}
block_json() { # start minutes intention ask
  printf '{"start": "%s", "minutes": %s, "intention": "%s", "ask": %s, "lock": false, "override": false}' "$@"
}
wait_until() { local left=$(($1 - $(date +%s))); [ $left -gt 0 ] && sleep $left; return 0; }
# The middle heights of the lines of muted text in the summary's time column: the
# muted pixels left of the rule that joins the rows, the first muted column after a
# few empty ones (the times are right-aligned, the rule stands 6 px after them).
time_column_rows() { # screenshot
  convert "$1" -crop 160x520+340+230 +repage txt:- 2>/dev/null | grep -i '#858585' |
    sed -E 's/^([0-9]+),([0-9]+):.*/\1 \2/' >"$E2E_TMP/muted.txt"
  local rule
  rule=$(cut -d' ' -f1 "$E2E_TMP/muted.txt" | sort -n | uniq |
    awk 'NR > 1 && $1 > p + 3 { print $1; exit } { p = $1 }')
  awk -v r="${rule:-999}" '$1 < r - 2 { print $2 }' "$E2E_TMP/muted.txt" | sort -n | uniq |
    awk 'NR == 1 { a = $1; b = $1; next } $1 > b + 4 { print int((a + b) / 2) + 230; a = $1 } { b = $1 }
         END { if (NR) print int((a + b) / 2) + 230 }'
}

# ---- a block that does not ask ------------------------------------------------------
data=$(new_data_folder itinerary-start)
E2E_DATA=$data
read -r start epoch day <<<"$(next_minute)"
cat >"$data/config.json" <<JSON
{"start_at_login_set_up": true, "desktop_shortcut_offered": true, "itinerary": $(week_of "$(block_json "$start" 1 write false)"),
 "itinerary_today": {"date": "$day", "answered": true, "agreed": true, "skipped": [], "extra": []}}
JSON
start_packaged "$data"
wait_until $((epoch - 3))
wait_for "the block's session is written down" 10 query_is 'SELECT intention, planned_duration_minutes FROM sessions' "write|1"
began=$(sql 'SELECT started_at FROM sessions WHERE id = 1')
late=$(echo "$(date -d "${began/T/ }" +%s.%N) - $epoch" | bc)
check "it began within two seconds of $start (after $late s)" awk -v d="$late" 'BEGIN { exit !(d >= 0 && d < 2) }'
wait_for "the Windows taskbar is hidden" 5 taskbar_is 0
check "the strip is shown" [ "$(wintool state 'Hushden strip')" = shown ]
check "the question window is hidden" [ "$(wintool state Hushden)" = hidden ]
wintool wait-window Hushden 75000 >/dev/null || fail "the question came back at the end"
wintool close Hushden
wait_exit $app 15
check "the program ended (got $EXIT_CODE)" [ "$EXIT_CODE" = 0 ]

# ---- two blocks back to back, neither asking ------------------------------------------
# The first block's session ends as planned and hands over to the second, wherever the
# program's tick falls within the second of the new block's minute.
data=$(new_data_folder itinerary-back-to-back)
E2E_DATA=$data
read -r start epoch day <<<"$(next_minute)"
if [ "$(date -d "@$((epoch + 60))" +%H%M)" -gt 2330 ] || [ "$(date -d "@$((epoch + 60))" +%F)" != "$day" ]; then
  echo "note: no start after 23:30; waiting for the next day"
  wait_until $(( $(date -d "$day 23:59:59" +%s) + 5 ))
  read -r start epoch day <<<"$(next_minute)"
fi
second=$(date -d "@$((epoch + 60))" +%H:%M)
cat >"$data/config.json" <<JSON
{"start_at_login_set_up": true, "desktop_shortcut_offered": true,
 "itinerary": $(week_of "$(block_json "$start" 1 write false), $(block_json "$second" 1 read false)"),
 "itinerary_today": {"date": "$day", "answered": true, "agreed": true, "skipped": [], "extra": []}}
JSON
start_packaged "$data"
wait_until $((epoch - 3))
wait_for "the first block's session begins at $start" 10 query_is 'SELECT intention FROM sessions' "write"
wait_until $((epoch + 60))
wait_for "the second block's session follows at $second" 10 \
  query_is 'SELECT id, intention, end_reason FROM sessions ORDER BY id' "$(printf '1|write|itinerary\n2|read|')"
check "the strip stays up" [ "$(wintool state 'Hushden strip')" = shown ]
check "the question window stays hidden" [ "$(wintool state Hushden)" = hidden ]
check "the hand-over is written in the log" log_has "$data" "Itinerary: the session of the block before hands over to 'read'"
wintool wait-window Hushden 75000 >/dev/null || fail "the question came back at the end of the second"
check "the second ended by its timer" query_is 'SELECT end_reason FROM sessions WHERE id = 2' timer
wintool close Hushden
wait_exit $app 15
check "the program ended (got $EXIT_CODE)" [ "$EXIT_CODE" = 0 ]

# ---- a block that asks, before the summary is answered -------------------------------
data=$(new_data_folder itinerary-ask)
E2E_DATA=$data
read -r start epoch day <<<"$(next_minute)"
cat >"$data/config.json" <<JSON
{"start_at_login_set_up": true, "desktop_shortcut_offered": true, "open_with_itinerary": true, "itinerary": $(week_of "$(block_json "$start" 1 write true)")}
JSON
start_packaged "$data"
import -window root "$SHOTS/itinerary-opening.png"
wait_until "$epoch"
wait_for "the entry holds \"write 1m\"" 5 '[ "$(wintool entry-text Hushden)" = "write 1m" ]'
check "no session began by itself" [ -z "$(sql 'SELECT id FROM sessions')" ]
check "the summary was not answered" not grep -q '"answered": true' "$data/config.json"
import -window root "$SHOTS/itinerary-prefilled.png"
wintool close Hushden
wait_exit $app 15
check "the program ended (got $EXIT_CODE)" [ "$EXIT_CODE" = 0 ]

# ---- the summary answered, then an announcement ---------------------------------------
read -r start epoch day <<<"$(next_minute 45)"
later=$(date -d "@$((epoch + 600))" +%H:%M)
if [ "$(date -d "@$((epoch + 3000))" +%F)" != "$day" ]; then
  echo "note: too close to midnight for a day of three rows; waiting for the next day"
  wait_until $(( $(date -d "$day 23:59:59" +%s) + 5 ))
  read -r start epoch day <<<"$(next_minute 45)"
  later=$(date -d "@$((epoch + 600))" +%H:%M)
fi
cat >"$data/config.json" <<JSON
{"start_at_login_set_up": true, "desktop_shortcut_offered": true, "open_with_itinerary": true,
 "itinerary": $(week_of "$(block_json "$start" 1 write true), $(block_json "$later" 30 read true)")}
JSON
start_packaged "$data"
bring_to_front Hushden
sleep 1
import -window root "$SHOTS/itinerary-summary.png"
mapfile -t rows < <(time_column_rows "$SHOTS/itinerary-summary.png")
echo "note: rows of the summary at heights ${rows[*]}"
check "the summary shows five rows: a gap, a block, a gap, a block, the rest of the day" [ ${#rows[@]} = 5 ]
# Clicks on the time column: the row takes them (its edit mark lies after the name).
click_at 420 "${rows[3]}"  # "read": switched off
xdotool mousemove 1200 760; sleep 1
import -window root "$SHOTS/itinerary-switched-off.png"
click_at 420 "${rows[2]}"  # the gap between the blocks: the add form
xdotool mousemove 1200 760; sleep 1
import -window root "$SHOTS/itinerary-add-form.png"
click_at 640 120  # outside the form: it closes unsaved
sleep 0.5
bring_to_front Hushden
xdotool key Return  # "Carry on"
wait_for "the summary is answered and saved" 5 'grep -q "\"answered\": true" "$data/config.json"'
check "with the block switched off" grep -q "\"read\"" <(tr -d ' \n' <"$data/config.json" | grep -o '"skipped":\[[^]]*\]*\]')
wait_for "the question window goes away until the block" 5 state_is Hushden hidden
wait_until "$epoch"
wintool wait-window Hushden 5000 >/dev/null || fail "the block is announced"
sleep 0.5
import -window root "$SHOTS/itinerary-announced.png"
check "the announcement has no entry" not wintool entry-text Hushden
bring_to_front Hushden
xdotool key Return  # "Open"
wait_for "\"Open\" starts the block's session" 10 query_is 'SELECT intention, planned_duration_minutes FROM sessions' "write|1"
wintool wait-window Hushden 75000 >/dev/null || fail "the question came back at the end"
wintool close Hushden
wait_exit $app 15
check "the program ended (got $EXIT_CODE)" [ "$EXIT_CODE" = 0 ]
