# The per-user installer: "Hushden-Setup.exe /S" installs into
# %LOCALAPPDATA%\Programs\Hushden without asking for administrator rights and starts
# Hushden, which lists itself with an uninstall command. Installed again over the
# running Hushden, it asks that copy to quit, replaces the program and starts the new
# one; during a session the copy refuses, and the installer ends with code 2 having
# changed nothing. The uninstall command, choosing to keep the rooms and history,
# leaves no file of the installed folder behind.
source "$ROOT/tests/e2e/lib/e2e.sh"
data=$(new_data_folder installer)
E2E_DATA=$data
uninstaller=
trap 'finish "${uninstaller:-}"' EXIT
first_run_done "$data"
build_package || fail "the installer was built"
installed="$(user_folder LOCALAPPDATA)/Programs/Hushden"
rm -rf "$installed"

ROOM_HOME=$(windows_path "$data") $WINE "$BUILD/package/Hushden-Setup.exe" /S >"$E2E_TMP/setup.log" 2>&1 ||
  fail "the installer ended with an error"
check "it installs the program" [ -f "$installed/Hushden.exe" ]
check "with what it needs beside it" [ -f "$installed/_internal/icons/door1.ico" ]
wintool wait-window Hushden 20000 >/dev/null || fail "the installer started Hushden"
exe_windows="$(user_folder_windows LOCALAPPDATA)\\Programs\\Hushden\\Hushden.exe"
wait_for "the installed program lists itself" 15 \
  '[ "$(listing_value UninstallString | tr "[:upper:]" "[:lower:]")" = "$(printf "\"%s\" --uninstall" "$exe_windows" | tr "[:upper:]" "[:lower:]")" ]'
bring_to_front Hushden
xdotool key Escape  # Hushden waits in the tray
wait_for "Hushden waits in the tray" 5 state_is Hushden hidden

# The program as an older version left it: its files differ from the new ones.
age_the_installed_program() { printf 'older' >>"$installed/Hushden.exe"; }
replaced() { cmp -s "$installed/Hushden.exe" "$PACKAGED"; }
starts() { log_text "$data" | grep -c 'Past the single-copy check; starting.'; }

age_the_installed_program
ROOM_HOME=$(windows_path "$data") $WINE "$BUILD/package/Hushden-Setup.exe" /S >"$E2E_TMP/setup.log" 2>&1
code=$?
check "installing over the running copy ends with code 0 (got $code)" [ "$code" = 0 ]
check "the running copy was asked to quit and did" log_has "$data" "Quit chosen; closing Room."
check "the program was replaced" replaced
wintool wait-window Hushden 20000 >/dev/null || fail "the installer started the new Hushden"
wait_for "the new one started" 10 '[ "$(starts)" = 2 ]'

# During a session the running copy stays, and so does every file.
bring_to_front Hushden
xdotool type --delay 40 "write for 5m"
xdotool key Return
wait_for "a session runs" 10 query_is 'SELECT intention FROM sessions' "write"
age_the_installed_program
ROOM_HOME=$(windows_path "$data") $WINE "$BUILD/package/Hushden-Setup.exe" /S >"$E2E_TMP/setup.log" 2>&1
code=$?
check "installing during a session ends with code 2 (got $code)" [ "$code" = 2 ]
check "the running copy refused to quit" log_has "$data" "Quit chosen while a session is running — refused."
check "and the program was left as it was" not replaced
check "the session goes on" [ "$(wintool state 'Hushden strip')" = shown ]
open_quick_menu
ended=0
end_session_in_quick_menu "$data" 1 && ended=1
check "the session ended through the quick menu" [ $ended = 1 ]
wait_for "the strip is gone" 5 state_is "Hushden strip" hidden
wintool close Hushden
wait_for "the program ends" 15 '[ "$(wintool window-count Hushden)" = 0 ]'

ROOM_HOME=$(windows_path "$data") $WINE "$installed/Hushden.exe" --uninstall >"$E2E_TMP/uninstall.log" 2>&1 &
uninstaller=$!
rect=$(wintool wait-window Hushden 20000) || fail "the uninstall window did not show"
read -r _pid left top right bottom <<<"$rect"
sleep 1
click_at $(((left + right) / 2)) $((top + 156))  # "Remove Hushden, keep my rooms and history"
wait_exit $uninstaller 30; uninstaller=
check "uninstalling ends with code 0 (got $EXIT_CODE)" [ "$EXIT_CODE" = 0 ]
wait_for "no file of the installed folder is left" 20 '[ ! -e "$installed" ]'
check "the rooms and history are kept" [ -f "$data/room.db" ]
