#!/usr/bin/env bash
# Fails when the ZIP holds an inpoutx64.dll anywhere, in any letter case: beside
# a program it would stand in for the real port-I/O driver library.
set -euo pipefail
zip="$1"
found="$(unzip -Z1 "$zip" | grep -iE '(^|/)inpoutx64\.dll$' || true)"
if [ -n "$found" ]; then
    printf 'FAIL %s holds %s\n' "$(basename "$zip")" $found
    exit 1
fi
echo "$(basename "$zip"): no inpoutx64.dll"
