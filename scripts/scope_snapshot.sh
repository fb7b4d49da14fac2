#!/usr/bin/env bash
# Shows `gsensor scope` on the stand-in for a few seconds on the current (virtual) display,
# saves a PNG of its window, closes it with Esc and prints the PNG's path.
#   scripts/scope_snapshot.sh BUILD [SIM_SETTINGS] [SCOPE_ARGS...]
# Without a display: xvfb-run -a -s "-screen 0 1280x800x24" scripts/scope_snapshot.sh build
set -euo pipefail
build="$1"
settings="${2:-moving}"
shift $(( $# > 1 ? 2 : 1 ))
demo="$build/demo"
shot="$build/screenshots/gsensor_scope.png"
mkdir -p "$(dirname "$shot")"

(cd "$demo" && HALVIK_INPOUT_SIM="$settings" exec "$build/wine-run" gsensor.exe scope "$@") &
app=$!
trap 'kill "$app" 2>/dev/null || true' EXIT

window=""
for _ in $(seq 1 120); do
    window="$(xdotool search --name '^G-sensor scope$' 2>/dev/null | head -n 1 || true)"
    [ -n "$window" ] && break
    sleep 0.5
done
if [ -z "$window" ]; then
    echo "The scope's window did not appear within 60 s." >&2
    exit 1
fi
sleep "${HALVIK_SCOPE_SHOT_DELAY:-6}"
import -window "$window" "$shot"
xdotool key --window "$window" Escape || true
wait "$app" || true
echo "$shot"
