#!/usr/bin/env bash
# Builds everything and runs every test: the native sanitizer and fuzz stage
# (scripts/fuzz.sh), then everything under Wine, with a virtual display.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HALVIK_BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"
# Native first: fuzzing takes both cores and must not run beside the timed Wine tests.
"$root/scripts/fuzz.sh"
"$root/scripts/configure.sh" "$build"
cmake --build "$build" --parallel "$(nproc)"
"$build/wine-run" --each    # boots the build tree's Wine prefixes once

# The tests share one display; leave no Wine processes behind.
trap '"$build/wine-run" --each wineserver -k >/dev/null 2>&1 || true' EXIT
cd "$build"
# The Wine tests mostly wait on the modelled bus and on timers, in three prefixes
# whose turns on the SMBus mutex do not meet: one more test than cores keeps
# the three going.
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure --parallel "$(( $(nproc) + 1 ))" "$@"
