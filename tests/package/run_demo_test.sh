#!/usr/bin/env bash
# The demo ZIP works on its own: unpacked into a fresh folder, run-demo.cmd starts
# the utility from demo/, which finds its library and the stand-in there and
# shows live axis readings. Closes the dialog again, also on failure.
# Usage: run_demo_test.sh DEMO_ZIP WORK_DIR WINE_RUN DEMO_PROBE
set -euo pipefail
zip="$1"
work="$2"
wine_run="$3"
probe="$4"

rm -rf "$work"
mkdir -p "$work"
unzip -q "$zip" -d "$work"
cd "$work/demo"

"$wine_run" cmd /c run-demo.cmd
trap '"$wine_run" "$probe" close >/dev/null 2>&1 || true' EXIT
if ! "$wine_run" "$probe" wait-live 30000; then
    echo "FAIL the utility started by run-demo.cmd showed no live axis readings within 30 s"
    exit 1
fi
echo "run-demo.cmd started the utility on the simulated sensor"
