# With disable.txt in the data folder the program exits at once with code 0 after
# its two log lines and creates nothing else.
source "$ROOT/tests/e2e/lib/e2e.sh"
data=$(new_data_folder disabled)
: >"$data/disable.txt"

ROOM_HOME=$(windows_path "$data") $WINE "$PACKAGED" >"$E2E_TMP/run.log" 2>&1 &
wait_exit $! 20; code=$EXIT_CODE
check "exit code 0 (got $code)" [ "$code" = 0 ]
check "two log lines" [ "$(wc -l <"$data/room.log")" = 2 ]
check "the disable line" log_has "$data" "disable.txt found — exiting without starting."
check "nothing else was created" [ "$(ls -A "$data" | tr '\n' ' ')" = "disable.txt room.log " ]
