#!/usr/bin/env bash
# The program is built in floors, and an include never points up one:
#   app (start-up, the composition root)
#   the units (settings, history, session, strip, tray, catalogue, icons, collection,
#              itinerary, settingswindow, install, watchdog)
#   controls (the shared look and controls)
#   toolkit
#   base (log, paths, guarded calls, workers: reads the clock through winlayer)
#   winlayer
#   common (text, files, time arithmetic)
# Only the win32 backends include Windows headers, and the watchdog, a program of its
# own that includes nothing of ours.
# Usage: floors.sh SOURCE_DIR (the folder holding src/). Prints each offence; exit 1 if any.
set -u
src=${1:?usage: floors.sh SOURCE_DIR}/src
floor() {
  case $1 in
    common) echo 0 ;; winlayer) echo 1 ;; base) echo 2 ;; toolkit) echo 3 ;; controls) echo 4 ;;
    app) echo 6 ;; *) echo 5 ;;
  esac
}
bad=0
while IFS= read -r file; do
  rel=${file#"$src"/}
  from=${rel%%/*}
  f=$(floor "$from")
  while IFS= read -r inc; do
    [ -n "$inc" ] || continue
    to=${inc%%/*}
    [ -d "$src/$to" ] || continue
    t=$(floor "$to")
    if [ "$to" != "$from" ] && [ "$t" -gt "$f" ]; then
      echo "$rel includes \"$inc\": $from must not reach up to $to"; bad=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
  case $rel in
    winlayer/win32/*|toolkit/win32/*|watchdog/*) ;;
    *) if grep -qiE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(windows|winuser|shellapi|shlobj|shobjidl|objbase|gdiplus|dwmapi|winhttp|bcrypt|tlhelp32|psapi|wincrypt|commctrl)\.h>' "$file"; then
         echo "$rel includes a Windows header outside the win32 backends"; bad=1
       fi ;;
  esac
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
exit $bad
