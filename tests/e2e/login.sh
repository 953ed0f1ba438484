# The first run of the packaged program on a fresh data folder: the start-up question,
# "A little later" makes the Startup shortcut (read back through the program's own link
# reader), then the desktop question, where "No, thanks" makes no file; the Start menu
# entry and the installed-apps listing are there; the second start asks nothing. Then
# "Start with Windows" on another first run registers the logon task through
# schtasks.exe (a fake that records its runs, where Wine's cannot) and removes the
# Startup shortcut; a task pointing at a moved program is made again at the next start.
source "$ROOT/tests/e2e/lib/e2e.sh"
data=$(new_data_folder login)
E2E_DATA=$data
app=
trap 'restore_schtasks; finish "${app:-}"' EXIT
use_fake_schtasks
programs="$(user_folder APPDATA)/Microsoft/Windows/Start Menu/Programs"
startup_lnk="$programs/Startup/Hushden.lnk"
desktop_lnk="$(user_folder USERPROFILE)/Desktop/Hushden.lnk"
rm -f "$startup_lnk" "$programs/Hushden.lnk" "$desktop_lnk"
$WINE reg delete "$UNINSTALL_KEY" /f >/dev/null 2>&1 || true
exe_windows=$(windows_path "$PACKAGED")
lower() { tr '[:upper:]' '[:lower:]'; }
lnk_target_is() { # lnk-path expected-target expected-arguments
  local got; got=$(wintool lnk "$(windows_path "$1")") || return 1
  [ "$(printf '%s' "$got" | lower)" = "$(printf '%s\t%s' "$2" "$3" | lower)" ]
}
start() {
  ROOM_HOME=$(windows_path "$data") $WINE "$PACKAGED" >>"$E2E_TMP/run.log" 2>&1 &
  app=$!
  wintool wait-window Hushden 20000 >/dev/null || fail "the question window did not show"
}
quit() {
  bring_to_front Hushden
  xdotool key --clearmodifiers alt+F4
  wait_exit $app 15; app=
  check "the program ends with code 0 (got $EXIT_CODE)" [ "$EXIT_CODE" = 0 ]
}

# ---- the first run: "A little later", "No, thanks" -------------------------------------
start
wait_for "the start-up question is asked" 10 'log_has "$data" "First run: asking whether Hushden is to start with Windows."'
sleep 1
import -window root "$SHOTS/first-run-startup-question.png"
bring_to_front Hushden
xdotool key Right Return
wait_for "start at login is arranged with the shortcut" 20 'log_has "$data" "Start at login set up: shortcut"'
check "the Startup shortcut starts this program at login" lnk_target_is "$startup_lnk" "$exe_windows" "--login"
check "no task was asked for" [ ! -s "$SCHTASKS_RUNS" ]
sleep 1
import -window root "$SHOTS/first-run-desktop-question.png"
bring_to_front Hushden
xdotool key Right Return
wait_for "the desktop question is answered" 10 'log_has "$data" "Desktop icon wanted: False"'
sleep 1
check "\"No, thanks\" makes no desktop icon" [ ! -e "$desktop_lnk" ]
check "the Start menu entry points here" lnk_target_is "$programs/Hushden.lnk" "$exe_windows" ""
check "the listing names Hushden" [ "$(listing_value DisplayName)" = Hushden ]
check "the listing's uninstall command" [ "$(listing_value UninstallString)" = "\"$exe_windows\" --uninstall" ]
check "the listing's folder" [ "$(listing_value InstallLocation)" = "$(windows_path "$(dirname "$PACKAGED")")" ]
has_size() { listing_value EstimatedSize >/dev/null; }
check "the listing has a size" has_size
quit

# ---- the second start asks nothing -------------------------------------------------------
start
sleep 3
check "the second start asks nothing" [ "$(log_text "$data" | grep -c 'First run: ')" = 1 ]
check "the entry waits for an intention" [ "$(wintool entry-text Hushden)" = "" ]
quit

# ---- another first run: "Start with Windows" ----------------------------------------------
rm -f "$data/config.json"
start
wait_for "the start-up question is asked again" 10 '[ "$(log_text "$data" | grep -c "First run: asking")" = 2 ]'
bring_to_front Hushden
xdotool key Return
wait_for "start at login is arranged with the task" 30 'log_has "$data" "Start at login set up: task"'
check "schtasks.exe was given the definition" grep -qF '[/Create] [/TN] [Hushden] [/XML]' "$SCHTASKS_RUNS"
task="$SYSTEM32/task-Hushden.xml"
check "the task is registered" [ -f "$task" ]
check "the task runs this program" grep -qiF "<Command>$exe_windows</Command>" <(iconv -f UTF-16 -t UTF-8 "$task")
check "the task starts it at login" grep -qF "<Arguments>--login</Arguments>" <(iconv -f UTF-16 -t UTF-8 "$task")
check "the Startup shortcut went, the task does this now" log_has "$data" "Startup shortcut removed, the task does this now: True"
check "and is gone" [ ! -e "$startup_lnk" ]
bring_to_front Hushden
xdotool key Return
wait_for "\"Yes, please\" makes the desktop icon" 10 lnk_target_is "$desktop_lnk" "$exe_windows" ""
quit

# ---- a task that points at a moved program is made again ---------------------------------
{ printf '\xff\xfe'; iconv -f UTF-16 -t UTF-8 "$task" |
  sed "s|<Command>.*</Command>|<Command>C:\\\\Old\\\\Hushden.exe</Command>|" | iconv -f UTF-8 -t UTF-16LE; } >"$task.new"
mv "$task.new" "$task"
start
wait_for "the moved program is noticed" 20 'log_has "$data" "Starting at login points at C:\\Old\\Hushden.exe, but Room is now"'
wait_for "the task is made again" 20 '[ "$(log_text "$data" | grep -c "Start at login set up: task")" = 2 ]'
check "it runs this program again" grep -qiF "<Command>$exe_windows</Command>" <(iconv -f UTF-16 -t UTF-8 "$task")
quit
rm -f "$desktop_lnk"
