# The update check against a real HTTPS server on 127.0.0.1 whose certificate comes
# from a throwaway authority that only this test's Wine prefix trusts.
source "$ROOT/tests/e2e/lib/e2e.sh"
certs="$E2E_TMP/certs"; mkdir -p "$certs"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Hushden test authority" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout "$certs/ca.key" -out "$certs/ca.pem" >/dev/null 2>&1 || fail "could not make the test authority"
openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout "$certs/server.key" \
  -out "$certs/server.csr" >/dev/null 2>&1 || fail "could not ask for the server's certificate"
printf 'subjectAltName=IP:127.0.0.1,DNS:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >"$certs/ext.cnf"
openssl x509 -req -in "$certs/server.csr" -CA "$certs/ca.pem" -CAkey "$certs/ca.key" -CAcreateserial \
  -days 2 -extfile "$certs/ext.cnf" -out "$certs/server.pem" >/dev/null 2>&1 || fail "could not sign the server's certificate"
openssl x509 -in "$certs/ca.pem" -outform DER -out "$certs/ca.der"
python3 "$ROOT/tests/e2e/lib/root_cert_reg.py" "$certs/ca.der" "$certs/root.reg"
$WINE regedit "$(windows_path "$certs/root.reg")" >/dev/null 2>&1 || fail "could not trust the test authority"

mode="$E2E_TMP/mode"; requests="$E2E_TMP/requests"; : >"$requests"
echo "body:1.2" >"$mode"
python3 "$ROOT/tests/e2e/lib/version_server.py" "$certs/server.pem" "$certs/server.key" "$mode" "$requests" \
  "$E2E_TMP/port" >"$E2E_TMP/server.log" 2>&1 &
server=$!
cleanup() { finish "${server:-}" "${app:-}"; }
trap cleanup EXIT
for i in $(seq 1 50); do [ -s "$E2E_TMP/port" ] && break; sleep 0.1; done
port=$(cat "$E2E_TMP/port")
[ -n "$port" ] || fail "the version server did not start"

# One start of the program on a fresh data folder whose settings point at the server;
# waits until the server was asked (or the limit passed) and the answer was handled.
run_case() { # name mode [config-extra]
  local name=$1 before
  echo "$2" >"$mode"
  E2E_DATA=$(new_data_folder "$name")
  printf '{"start_at_login_set_up": true, "desktop_shortcut_offered": true, "update_host": "127.0.0.1:%s"%s}' "$port" "${3:-}" >"$E2E_DATA/config.json"
  before=$(wc -l <"$requests")
  start_packaged "$E2E_DATA"
  trap cleanup EXIT
  wait_for "$name: the server was asked" 15 '[ "$(wc -l <"$requests")" -gt '"$before"' ]'
}
stop_case() { kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; sleep 0.5; }

run_case newer "body:1.2"
wait_for "a newer version is announced" 10 'log_has "$E2E_DATA" "A newer Hushden is out: 1.2"'
sleep 1.5
import -window root "$SHOTS/update-balloon.png" 2>/dev/null || true
check "the configuration remembers what was told" grep -q '"update_told_about": "1.2"' "$E2E_DATA/config.json"
stop_case

# The next day's check finds the same version: no second announcement.
run_case next_day "body:1.2" ', "update_checked_on": "2000-01-01", "update_told_about": "1.2"'
sleep 2
check "the same version is not announced again" not log_has "$E2E_DATA" "A newer Hushden is out"
stop_case

for c in "same:body:1.1" "older:body:1.0.3" "garbage:body:<html>hello</html>"; do
  run_case "${c%%:*}" "${c#*:}"
  sleep 2
  check "${c%%:*}: nothing is announced" not log_has "$E2E_DATA" "A newer Hushden is out"
  check "${c%%:*}: the program still runs" kill -0 "$app"
  stop_case
done

# Ten megabytes whose first line is a version: only the start is read.
run_case huge "huge"
wait_for "a 10 MB answer gives its first line" 10 'log_has "$E2E_DATA" "A newer Hushden is out: 9.9"'
check "huge: the program still runs" kill -0 "$app"
stop_case

run_case missing "status:404"
wait_for "a 404 is logged" 10 'log_has "$E2E_DATA" "Update check: the server answered 404"'
stop_case
run_case broken "status:500"
wait_for "a 500 is logged" 10 'log_has "$E2E_DATA" "Update check: the server answered 500"'
stop_case
run_case plain_redirect "redirect-http"
wait_for "a redirect to plain http is refused" 10 'log_has "$E2E_DATA" "Update check: refused a redirect to http://"'
check "nothing is announced after the redirect" not log_has "$E2E_DATA" "A newer Hushden is out"
stop_case

run_case silent "silent"
wait_for "a silent server is given up after the time-out" 15 'log_matches "$E2E_DATA" "Update check: "'
check "nothing is announced from a silent server" not log_has "$E2E_DATA" "A newer Hushden is out"
stop_case

# An answer that keeps coming, a byte at a time, is given up with the whole check's time.
run_case trickle "trickle"
wait_for "a trickling answer is given up after 10 seconds" 20 'log_matches "$E2E_DATA" "Update check: "'
check "nothing is announced from a trickling answer" not log_has "$E2E_DATA" "A newer Hushden is out"
stop_case

# A certificate nobody trusts is refused: the same server under another name.
E2E_DATA=$(new_data_folder untrusted)
echo "body:7.0" >"$mode"
printf '{"start_at_login_set_up": true, "desktop_shortcut_offered": true, "update_host": "localhost:%s"}' "$port" >"$E2E_DATA/config.json"
start_packaged "$E2E_DATA"
trap cleanup EXIT
wait_for "a certificate for another name is refused" 15 'log_matches "$E2E_DATA" "Update check: "'
check "nothing is announced over an untrusted connection" not log_has "$E2E_DATA" "A newer Hushden is out"
stop_case
