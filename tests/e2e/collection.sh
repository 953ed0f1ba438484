# This room's collection as a person meets it: an earlier "plan budget" session spent
# time on a web page in the browser, a Word document and an Outlook message (left open
# at its end). With the browser's history file, the document in the document folders,
# Outlook running and a PowerShell that answers for it, typing "plan budget for 5m"
# shows the panel "This room's collection" with the page and the document, and the
# e-mail once Outlook has been asked for it (PowerShell warns on its standard error
# meanwhile, as it may). Its browser group folds and unfolds. "Enter" opens what is
# ticked: the shell is asked to open the addresses and the files, a macro deck as a
# plain web page, and PowerShell to show the message, its ids in its environment
# only. What may not be opened (a script address, one with a blank, a document on a
# network share) never reaches the shell, which notes everything it is asked.
source "$ROOT/tests/e2e/lib/e2e.sh"
data=$(new_data_folder collection)
E2E_DATA=$data
word=""; chrome=""; outlook=""
PANEL_TITLE="This room's collection"
PAGE_URL="https://budget.example/sheet?tab=2"
DECK_URL="https://team.example/sites/t/Deck.pptm"

# ---- the person's profile in the prefix -------------------------------------------------
user_dir=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
[ -n "$user_dir" ] || fail "the prefix has a user profile"
local_dir="$user_dir/AppData/Local"
history_dir="$local_dir/Google/Chrome/User Data/Default"
mkdir -p "$history_dir"
sqlite3 "$history_dir/History" \
  "CREATE TABLE urls (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, visit_count INTEGER DEFAULT 0,
                      last_visit_time INTEGER NOT NULL);
   INSERT INTO urls (title, url, last_visit_time) VALUES ('Budget sheet', 'https://old.example/sheet', 1);
   INSERT INTO urls (title, url, last_visit_time) VALUES ('Budget sheet', '$PAGE_URL', 2);
   INSERT INTO urls (title, url, last_visit_time) VALUES ('Trap', 'javascript:alert(1)', 3);
   INSERT INTO urls (title, url, last_visit_time) VALUES ('Gap', 'https://a b.example/', 3);
   INSERT INTO urls (title, url, last_visit_time) VALUES ('Deck', '$DECK_URL', 3);" ||
  fail "the browser's history file was written"
# OneDrive comes first among the document folders and is never a link out of the prefix.
doc_dir="$user_dir/OneDrive/Budget 2026"
mkdir -p "$doc_dir"
printf 'plan' >"$doc_dir/Plan.docx"
# Excel's list of recent files names a workbook kept elsewhere.
forecast="$E2E_TMP/Forecast 2026.xlsx"
printf 'sheet' >"$forecast"
MRU='HKCU\Software\Microsoft\Office\16.0\Excel\User MRU\ADAL_1234\File MRU'
$WINE reg add "$MRU" /v "Item 1" /d "[F00000000][T01DA0000000000]*$(windows_path "$forecast")" /f >/dev/null 2>&1 ||
  fail "Excel's recent file was registered"
$WINE reg add "$MRU" /v "Item 2" /t REG_DWORD /d 7 /f >/dev/null 2>&1 || fail "a value that is no text was registered"
# Word's names minutes kept on a network share: passed over without a look.
WORD_MRU='HKCU\Software\Microsoft\Office\16.0\Word\User MRU\ADAL_1234\File MRU'
$WINE reg add "$WORD_MRU" /v "Item 1" /d '[F00000000]*\\fileserver\team\Minutes.docx' /f >/dev/null 2>&1 ||
  fail "Word's recent file on a share was registered"
# A second browser profile whose history is no database is skipped.
mkdir -p "$local_dir/Google/Chrome/User Data/Profile 1"
printf 'not a database' >"$local_dir/Google/Chrome/User Data/Profile 1/History"

# PowerShell in the system folder is the fake that notes what it was given.
ps_dir="$WINEPREFIX/drive_c/windows/system32/WindowsPowerShell/v1.0"
mkdir -p "$ps_dir"
cp "$BUILD/win/bin/fakepowershell.exe" "$ps_dir/powershell.exe"
ps_log="$E2E_TMP/powershell.log"
: >"$ps_log"
export FAKE_POWERSHELL_LOG=$(windows_path "$ps_log")
export FAKE_OUTLOOK_SUBJECT="Re: budget"
export FAKE_POWERSHELL_WARNING="WARNING: The names of some imported commands include unapproved verbs."

# What the shell opens documents and web addresses with: the same fake, which notes
# its command line.
opener="$E2E_TMP/opener.exe"
cp "$BUILD/win/bin/fakepowershell.exe" "$opener"
open_with="\"$(windows_path "$opener")\" \"%1\""
for type in .docx .xlsx; do
  $WINE reg add "HKLM\\Software\\Classes\\$type" /ve /d "HushdenTest.Document" /f >/dev/null 2>&1
done
$WINE reg add 'HKLM\Software\Classes\HushdenTest.Document\shell\open\command' /ve /d "$open_with" /f >/dev/null 2>&1
for scheme in https http javascript ms-word ms-excel ms-powerpoint; do
  $WINE reg add "HKLM\\Software\\Classes\\$scheme" /v "URL Protocol" /d "" /f >/dev/null 2>&1
  $WINE reg add "HKLM\\Software\\Classes\\$scheme\\shell\\open\\command" /ve /d "$open_with" /f >/dev/null 2>&1
done

# ---- the earlier session -------------------------------------------------------------------
sqlite3 "$data/room.db" \
  "CREATE TABLE sessions (id INTEGER PRIMARY KEY AUTOINCREMENT, intention TEXT NOT NULL, started_at TEXT NOT NULL,
                          planned_duration_minutes INTEGER, ended_at TEXT, end_reason TEXT, outcome_note TEXT,
                          finished INTEGER, continued_from INTEGER, final_allowlist TEXT);
   CREATE TABLE usage_intervals (id INTEGER PRIMARY KEY AUTOINCREMENT, session_id INTEGER NOT NULL,
                                 process_name TEXT NOT NULL, window_title TEXT, started_at TEXT NOT NULL,
                                 ended_at TEXT, seconds REAL);
   CREATE TABLE open_at_end (session_id INTEGER NOT NULL, process_name TEXT NOT NULL, window_title TEXT NOT NULL);
   INSERT INTO sessions (intention, started_at, planned_duration_minutes, ended_at, end_reason, finished,
                         final_allowlist)
     VALUES ('plan budget', '2026-03-01T09:00:00', 60, '2026-03-01T10:00:00', 'timer', 1,
             '[\"chrome.exe\", \"excel.exe\", \"outlook.exe\", \"winword.exe\"]');
   INSERT INTO usage_intervals (session_id, process_name, window_title, started_at, ended_at, seconds) VALUES
     (1, 'chrome.exe', 'Budget sheet - Google Chrome', '2026-03-01T09:00:00', '2026-03-01T09:10:00', 600),
     (1, 'chrome.exe', 'Trap - Google Chrome', '2026-03-01T09:10:00', '2026-03-01T09:20:00', 600),
     (1, 'chrome.exe', 'Gap - Google Chrome', '2026-03-01T09:10:00', '2026-03-01T09:20:00', 600),
     (1, 'chrome.exe', 'Deck - Google Chrome', '2026-03-01T09:10:00', '2026-03-01T09:18:20', 500),
     (1, 'winword.exe', 'Minutes.docx - Word', '2026-03-01T09:20:00', '2026-03-01T09:35:00', 900),
     (1, 'winword.exe', 'Plan.docx - Word', '2026-03-01T09:20:00', '2026-03-01T09:35:00', 900),
     (1, 'excel.exe', 'Forecast 2026.xlsx - Excel', '2026-03-01T09:42:00', '2026-03-01T09:55:20', 800),
     (1, 'outlook.exe', 'Re: budget - Message (HTML)', '2026-03-01T09:35:00', '2026-03-01T09:42:00', 420);
   INSERT INTO open_at_end VALUES (1, 'outlook.exe', 'Re: budget - Message (HTML)');" ||
  fail "the earlier session was written"
cat >"$data/config.json" <<'JSON'
{"intro_hint_seen": true, "start_at_login_set_up": true, "desktop_shortcut_offered": true,
 "suite_allowlists": {"plan budget": ["chrome.exe", "excel.exe", "outlook.exe", "winword.exe"]}}
JSON

# Outlook is running (the fake app under its name).
cp "$BUILD/win/bin/chrome.exe" "$E2E_TMP/outlook.exe"
$WINE "$E2E_TMP/outlook.exe" "captioned=Inbox - Outlook" >"$E2E_TMP/outlook.log" 2>&1 &
outlook=$!
wintool wait-window "Inbox - Outlook" 20000 >/dev/null || fail "Outlook did not open"

start_packaged "$data"
trap 'finish "${app:-}" "${outlook:-}"' EXIT
bring_to_front Hushden
xdotool type --delay 40 "plan budget for 5m"
xdotool key Return

wait_for "the gathering starts" 10 log_has "$data" "Curating this room's collection..."
wait_for "the page and the documents are gathered" 20 \
  log_has "$data" "This room's collection: 4 item(s), ['chrome.exe', 'chrome.exe', 'excel.exe', 'winword.exe']"
panel=$(wintool wait-window "$PANEL_TITLE" 10000) || fail "the panel shows"
echo "ok: the panel shows at $panel"
wait_for "Outlook is asked for the e-mail" 20 log_has "$data" "Outlook found 1 of this room's emails"
check "the address is remembered" \
  grep -qF '"Re: budget": "outlook-message:00AB12|00CD34"' "$data/config.json"
check "the search's subjects came through the environment" grep -qxF 'env ROOM_EMAIL_SUBJECTS=Re: budget' "$ps_log"
check "no subject is in a script's text" bash -c "! grep '^run ' '$ps_log' | grep -qF 'Re: budget'"
check "PowerShell ran without a window of its own" grep -qF -- '-WindowStyle Hidden' "$ps_log"
sleep 1
panel=$(wintool wait-window "$PANEL_TITLE" 5000) || fail "the panel shows the e-mail"
read -r _ left top right bottom <<<"$panel"
import -window root "$SHOTS/collection-unfolded.png"
echo "ok: screenshot of the unfolded panel, ${right}x${bottom} from ${left},${top}"

# The browser's fold chevron sits right of "Google Chrome" on its app row, the third
# group's (the documents' time comes first). The pointer clicks along that row until
# the panel gets shorter by its page's row; each click before that toggled the
# browser's tick, so an odd number of them is undone with a click on the tick.
height=$((bottom - top)); folded=0; toggles=0
title_h=38; row=32
y=$((top + title_h + 2 * (row + 1 + row + 4) + row / 2))
for x in $(seq $((left + 90)) 6 $((left + 300))); do
  xdotool mousemove "$x" "$y" click 1
  sleep 0.3
  now=$(wintool wait-window "$PANEL_TITLE" 1000) || break
  read -r _ l t r b <<<"$now"
  if [ $((b - t)) -lt "$height" ]; then folded=1; break; fi
  toggles=$((toggles + 1))
done
[ "$folded" = 1 ] || fail "the browser's pages fold away"
echo "ok: the page row folded away with a click at ($x, $y) after $toggles click(s) on the row"
# The shorter panel is centred again: the row moved down by what it lost above.
y=$((t + y - top))
[ $((toggles % 2)) = 1 ] && click_at $((left + 6 + 9)) "$y"
import -window root "$SHOTS/collection-folded.png"
xdotool mousemove "$x" "$y" click 1
sleep 0.3
read -r _ l t r b <<<"$(wintool wait-window "$PANEL_TITLE" 1000)"
check "and comes back" [ $((b - t)) -eq "$height" ]

# The Enter key (the panel's "Enter" button) opens what is ticked.
bring_to_front "$PANEL_TITLE"
xdotool key Return
wait_for "the document is opened" 10 log_has "$data" "Opening a docx file in winword.exe"
wait_for "the workbook is opened" 10 log_has "$data" "Opening a xlsx file in excel.exe"
wait_for "the page is opened" 10 log_has "$data" "Opening a web page in chrome.exe"
wait_for "the e-mail is opened" 10 log_has "$data" "Opening an email in outlook.exe"
wait_for "PowerShell is asked to show it" 25 grep -qxF 'env ROOM_EMAIL_ENTRY=00AB12' "$ps_log"
check "with its store" grep -qxF 'env ROOM_EMAIL_STORE=00CD34' "$ps_log"
doc_windows_path="C:\\users\\$(basename "$user_dir")\\OneDrive\\Budget 2026\\Plan.docx"
wait_for "the shell opened the document's file" 10 grep -qF "opener.exe\" \"$doc_windows_path\"" "$ps_log"
wait_for "the shell opened the workbook" 10 grep -qF "opener.exe\" \"$(windows_path "$forecast")\"" "$ps_log"
wait_for "the shell opened the page's address" 10 grep -qF "opener.exe\" \"$PAGE_URL\"" "$ps_log"
wait_for "the shell opened the deck as a web page" 10 grep -qF "opener.exe\" \"$DECK_URL\"" "$ps_log"
check "no id is in a script's text" bash -c "! grep '^run ' '$ps_log' | grep -qF '00AB12'"
check "the panel is gone" [ "$(wintool state "$PANEL_TITLE")" = none ]
# What the shell and PowerShell were asked, as the fakes noted it: the four things
# chosen, one message's ids, and nothing else.
sleep 2
check "the shell was asked for the four chosen things only" [ "$(grep -c '^run .*opener\.exe' "$ps_log")" = 4 ]
check "nothing unsafe reached the shell" \
  bash -c "! grep -E 'javascript|a b\.example|fileserver|Minutes|ms-(word|excel|powerpoint):' '$ps_log'"
check "PowerShell was asked to show one message" [ "$(grep -c '^env ROOM_EMAIL_ENTRY=' "$ps_log")" = 1 ]
check "no address is in a PowerShell script" \
  bash -c "! grep '^run .*powershell' '$ps_log' | grep -qiE 'https?:|javascript|fileserver'"
import -window root "$SHOTS/collection-opened.png"
grep -F "Could not open" "$data/room.log" | tr -d '\r' | sed 's/^/note: /' || true
