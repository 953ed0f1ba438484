# Uninstalling as a person does it, with Hushden waiting in the tray: Windows' list of
# installed apps starts the listing's uninstall command (CreateProcess on its text).
# During a session the running copy refuses to quit: the uninstaller says so after
# about ten seconds and removes nothing. With the session over, "Leave Hushden where
# it is" removes nothing, and "Remove Hushden, keep my rooms and history" makes the
# running copy quit and removes the listing, the shortcuts and the program's folder,
# keeping room.db and config.json. Last, a data folder holding a junction to a folder
# of the person's files: "Remove Hushden and everything it saved" leaves their files.
source "$ROOT/tests/e2e/lib/e2e.sh"
data=$(new_data_folder uninstall)
E2E_DATA=$data
app=; uninstaller=
trap 'finish "${app:-}" "${uninstaller:-}"' EXIT
first_run_done "$data"
programs="$(user_folder APPDATA)/Microsoft/Windows/Start Menu/Programs"
# A copy of the packaged program in a folder of its own; sets folder and exe.
install_copy() { # folder-name
  folder="$E2E_TMP/Programs/$1"
  mkdir -p "$folder"
  cp -a "$(dirname "$PACKAGED")/." "$folder/"
  exe="$folder/Hushden.exe"
}
install_copy Hushden

ROOM_HOME=$(windows_path "$data") $WINE "$exe" >"$E2E_TMP/run.log" 2>&1 &
app=$!
wintool wait-window Hushden 20000 >/dev/null || fail "the question window did not show"
wait_for "the listing names this copy" 15 '[ "$(listing_value UninstallString)" = "\"$(windows_path "$exe")\" --uninstall" ]'
wait_for "the Start menu entry is made" 10 '[ -e "$programs/Hushden.lnk" ]'
check "room.db is there" [ -f "$data/room.db" ]
running_pid=$(sed -n 's/^\([0-9]*\).*/\1/p' "$data/room.pid" 2>/dev/null)

# The listing's command, started as Windows starts it; its window's buttons' middles,
# from the top of its frame: the two removals, then "Leave Hushden where it is".
uninstall() {
  local command; command=$(listing_value UninstallString) || fail "the listing has an uninstall command"
  ROOM_HOME=$(windows_path "$data") $WINE "$WINTOOL" start "$command" 90000 >"$E2E_TMP/uninstall-code" 2>/dev/null &
  uninstaller=$!
  local rect; rect=$(wintool wait-window Hushden 20000) || fail "the uninstall window did not show"
  read -r _pid left top right bottom <<<"$rect"
  centre_x=$(((left + right) / 2)); top_edge=$top
  sleep 1
}
click_choice() { # from-the-top: 156 keep the data, 200 remove everything, 264 leave
  click_at $centre_x $((top_edge + $1))
}
uninstaller_code() { tr -d '\r\n' <"$E2E_TMP/uninstall-code"; }
still_installed() {
  listing_value DisplayName >/dev/null && [ -e "$programs/Hushden.lnk" ] && [ -f "$exe" ]
}

# During a session: the copy refuses, the uninstaller says so and removes nothing.
bring_to_front Hushden
xdotool type --delay 40 "write for 5m"
xdotool key Return
wait_for "a session runs" 10 query_is 'SELECT intention FROM sessions' "write"
wait_for "the question window is hidden" 5 state_is Hushden hidden
uninstall
import -window root "$SHOTS/uninstall-window.png"
check "the uninstall window starts beside the running copy" log_has "$data" "to uninstall itself."
click_choice 156
wait_for "the running copy refuses to quit during the session" 5 \
  log_has "$data" "Quit chosen while a session is running — refused."
wait_for "the uninstaller gives up after about ten seconds" 20 \
  log_has "$data" "The running copy did not close; nothing removed."
import -window root "$SHOTS/uninstall-busy.png"
check "the running copy still runs" kill -0 $app
check "and everything is still installed" still_installed
click_choice 264
wait_exit $uninstaller 15; uninstaller=
check "\"Leave Hushden where it is\" ends it with code 0 (got $(uninstaller_code))" [ "$(uninstaller_code)" = 0 ]
check "and leaves everything installed" still_installed

open_quick_menu
ended=0
end_session_in_quick_menu "$data" 1 && ended=1
check "the session ended through the quick menu" [ $ended = 1 ]
wait_for "the strip is gone" 5 state_is "Hushden strip" hidden
check "the running copy waits in the tray" [ "$(wintool state Hushden)" = hidden ]

# In the tray: the copy quits when asked and everything but the data goes.
uninstall
click_choice 156
wait_exit $app 20; app_code=$EXIT_CODE; app=
check "the running copy quit with code 0 (got $app_code)" [ "$app_code" = 0 ]
check "it was the running copy that was asked" log_has "$data" "Asked the running copy (PID $running_pid) to quit."
check "and that quit" log_has "$data" "Quit chosen; closing Room."
wait_exit $uninstaller 30; uninstaller=
check "removing ends with code 0 (got $(uninstaller_code))" [ "$(uninstaller_code)" = 0 ]
check "every step is logged" log_has "$data" "The listing in Installed apps: True"
not_listed() { ! listing_value DisplayName >/dev/null; }
check "the listing is gone" not_listed
check "the Start menu entry is gone" [ ! -e "$programs/Hushden.lnk" ]
check "room.db is kept" [ -f "$data/room.db" ]
check "the rooms and history are kept" [ -f "$data/config.json" ]
wait_for "the program's own folder is gone once it has ended" 20 '[ ! -e "$folder" ]'

# A data folder holding a junction to a folder of the person's files: removing
# everything takes only what Hushden made. Wine's mklink cannot make a junction, so a
# link made on the host stands in; Wine shows it as a plain folder, as a program that
# follows links sees a junction. (A link where the icon cache would be can only be
# told from a folder where links show as links: the native tests cover that.)
data=$(new_data_folder junctions)
E2E_DATA=$data
theirs=$(new_data_folder "their files")
for name in letter.txt config.json room.log; do printf 'theirs' >"$theirs/$name"; done
first_run_done "$data"
printf 'ours' >"$data/room.db"
$WINE cmd /c mklink /J "$(windows_path "$data/My files")" "$(windows_path "$theirs")" >/dev/null 2>&1 || true
[ -e "$data/My files/letter.txt" ] || { rmdir "$data/My files" 2>/dev/null; ln -s "$theirs" "$data/My files"; }
check "the data folder holds a link to their files" [ -e "$data/My files/letter.txt" ]
install_copy Hushden-again
ROOM_HOME=$(windows_path "$data") $WINE "$exe" --uninstall >"$E2E_TMP/uninstall.log" 2>&1 &
uninstaller=$!
rect=$(wintool wait-window Hushden 20000) || fail "the uninstall window did not show"
read -r _pid left top right bottom <<<"$rect"
centre_x=$(((left + right) / 2)); top_edge=$top
sleep 1
click_choice 200
wait_exit $uninstaller 30; uninstaller=
check "removing everything ends with code 0 (got $EXIT_CODE)" [ "$EXIT_CODE" = 0 ]
own_files_gone() { [ ! -e "$data/room.db" ] && [ ! -e "$data/config.json" ] && [ ! -e "$data/room.log" ]; }
check "Hushden's own files went" own_files_gone
for name in letter.txt config.json room.log; do
  check "their $name is still there" [ "$(cat "$theirs/$name")" = theirs ]
done
check "the data folder stays for the link" [ -d "$data" ]
