#!/usr/bin/env bash
# Builds everything and runs every test: the native stage (scripts/native.sh:
# sanitizers, fuzzing, clang-tidy), then everything under Wine, with a virtual
# display.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HALVIK_BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"
# Native first: fuzzing takes both cores and must not run beside the timed Wine tests.
"$root/scripts/native.sh"
"$root/scripts/configure.sh" "$build"
# The build tree's Wine prefixes boot (once) while the build runs.
"$build/wine-run" --each &
boot=$!
cmake --build "$build" --parallel "$(nproc)"
wait "$boot"

# The tests share one display; leave no Wine processes behind.
trap '"$build/wine-run" --each wineserver -k >/dev/null 2>&1 || true' EXIT
cd "$build"
# The Wine tests mostly wait on the modelled bus and on timers, in four prefixes
# whose turns on the SMBus mutex do not meet: two more tests than cores keep
# the four going.
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure --parallel "$(( $(nproc) + 2 ))" "$@"
