#!/usr/bin/env bash
# Runs the demo on the current (virtual) display, waits for live axis data,
# saves a PNG of the dialog and closes it. Prints the PNG's path.
set -euo pipefail
build="$1"
demo="$build/demo"
shot="$build/screenshots/Halvik_Gsensor_Utility.png"
mkdir -p "$(dirname "$shot")"

"$build/wine-run" "$demo/Halvik_Gsensor_Utility.exe" &
app=$!
trap 'kill "$app" 2>/dev/null || true; "$build/wine-run" wineserver -k >/dev/null 2>&1 || true' EXIT

if ! "$build/wine-run" "$demo/halvik_demo_probe.exe" wait-live 60000; then
    echo "The dialog did not show live data within 60 s." >&2
    exit 1
fi
# xdotool fails when it finds nothing; the root window is the fallback then.
window="$(xdotool search --name '^Halvik_Gsensor_Utility$' 2>/dev/null | head -n 1 || true)"
import -window "${window:-root}" "$shot"
"$build/wine-run" "$demo/halvik_demo_probe.exe" close || true
wait "$app" || true
echo "$shot"
