# The per-user installer: "Hushden-Setup.exe /S" installs into
# %LOCALAPPDATA%\Programs\Hushden without asking for administrator rights and starts
# Hushden, which lists itself with an uninstall command; that command, choosing to keep
# the rooms and history, leaves no file of the installed folder behind.
source "$ROOT/tests/e2e/lib/e2e.sh"
data=$(new_data_folder installer)
E2E_DATA=$data
uninstaller=
trap 'kill $uninstaller 2>/dev/null || true; rm -rf "$E2E_TMP"' EXIT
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
