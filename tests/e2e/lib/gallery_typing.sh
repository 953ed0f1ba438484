#!/usr/bin/env bash
# Types into the gallery's two entries with xdotool, as a person would, and checks
# that the text reaches them; leaves a screenshot of the screen (the masked entry
# shows "*"). Needs the Windows side running (DISPLAY, WINEPREFIX) and the built
# gallery.exe. Usage: gallery_typing.sh BIN_FOLDER SCREENSHOT.png
set -euo pipefail
bin=$1 shot=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
typed="$work/typed.txt"
${WINE:-wine} "$bin/gallery.exe" --typed "$(winepath -w "$typed")" >"$work/gallery.log" 2>&1 &
gallery=$!
for _ in $(seq 1 100); do [ -s "$typed.where" ] && break; sleep 0.1; done
[ -s "$typed.where" ] || { echo "the gallery did not come up"; kill "$gallery"; exit 1; }
sleep 0.5
read -r x1 y1 < <(sed -n 1p "$typed.where")
read -r x2 y2 < <(sed -n 2p "$typed.where")
xdotool mousemove "$x1" "$y1" click 1
xdotool type --delay 40 "write for 1h"
xdotool mousemove "$x2" "$y2" click 1
xdotool type --delay 40 "secret"
xdotool mousemove 1270 10
sleep 0.5
mkdir -p "$(dirname "$shot")"
import -window root "$shot"
xdotool key Escape
wait "$gallery" || true
expected=$'write for 1h\nsecret'
if [ "$(cat "$typed")" != "$expected" ]; then
  echo "typed text did not arrive: $(cat "$typed" | tr '\n' '|')"
  exit 1
fi
echo "typing reached both entries; screenshot in $shot"
