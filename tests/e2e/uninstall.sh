# Uninstalling a copy of the packaged program from a folder of its own: the listing's
# uninstall command opens the uninstall window even while another copy runs, and
# "Leave Hushden where it is" removes nothing; "Remove Hushden, keep my rooms and
# history" removes the listing and the shortcuts, keeps room.db, and the program's own
# folder is gone a few seconds after it ended.
source "$ROOT/tests/e2e/lib/e2e.sh"
data=$(new_data_folder uninstall)
E2E_DATA=$data
app=; uninstaller=
trap 'kill $app $uninstaller 2>/dev/null || true; rm -rf "$E2E_TMP"' EXIT
first_run_done "$data"
folder="$E2E_TMP/Programs/Hushden"
mkdir -p "$folder"
cp -a "$(dirname "$PACKAGED")/." "$folder/"
exe="$folder/Hushden.exe"
programs="$(user_folder APPDATA)/Microsoft/Windows/Start Menu/Programs"

ROOM_HOME=$(windows_path "$data") $WINE "$exe" >"$E2E_TMP/run.log" 2>&1 &
app=$!
wintool wait-window Hushden 20000 >/dev/null || fail "the question window did not show"
wait_for "the listing names this copy" 15 '[ "$(listing_value UninstallString)" = "\"$(windows_path "$exe")\" --uninstall" ]'
wait_for "the Start menu entry is made" 10 '[ -e "$programs/Hushden.lnk" ]'
check "room.db is there" [ -f "$data/room.db" ]
bring_to_front Hushden
xdotool key Escape  # the running copy waits out of sight
sleep 1

# The uninstall window, as the listing's command opens it. Its buttons' middles, from
# the top of its frame: the two removals, then "Leave Hushden where it is".
uninstall() {
  ROOM_HOME=$(windows_path "$data") $WINE "$exe" --uninstall >>"$E2E_TMP/uninstall.log" 2>&1 &
  uninstaller=$!
  local rect; rect=$(wintool wait-window Hushden 20000) || fail "the uninstall window did not show"
  read -r _pid left top right bottom <<<"$rect"
  centre_x=$(((left + right) / 2)); top_edge=$top
  sleep 1
}
click_choice() { # from-the-top: 156 keep the data, 200 remove everything, 264 leave
  click_at $centre_x $((top_edge + $1))
}

uninstall
import -window root "$SHOTS/uninstall-window.png"
check "the uninstall window starts beside the running copy" log_has "$data" "to uninstall itself."
click_choice 264
wait_exit $uninstaller 15; uninstaller=
check "\"Leave Hushden where it is\" ends it with code 0 (got $EXIT_CODE)" [ "$EXIT_CODE" = 0 ]
check "and leaves the listing" listing_value DisplayName
check "and the Start menu entry" [ -e "$programs/Hushden.lnk" ]

wintool close Hushden
wait_exit $app 15; app=
check "the running copy was closed (got $EXIT_CODE)" [ "$EXIT_CODE" = 0 ]

uninstall
click_choice 156
wait_exit $uninstaller 30; uninstaller=
check "removing ends with code 0 (got $EXIT_CODE)" [ "$EXIT_CODE" = 0 ]
check "every step is logged" log_has "$data" "The listing in Installed apps: True"
not_listed() { ! listing_value DisplayName >/dev/null; }
check "the listing is gone" not_listed
check "the Start menu entry is gone" [ ! -e "$programs/Hushden.lnk" ]
check "room.db is kept" [ -f "$data/room.db" ]
check "the rooms and history are kept" [ -f "$data/config.json" ]
wait_for "the program's own folder is gone once it has ended" 20 '[ ! -e "$folder" ]'
