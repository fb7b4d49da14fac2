#!/usr/bin/env bash
# Every program and DLL in the ZIP comes without a symbol table.
# Usage: check_stripped.sh ZIP WORK_DIR OBJDUMP
set -euo pipefail
zip="$1"
work="$2"
objdump="$3"
rm -rf "$work"
mkdir -p "$work"
unzip -q "$zip" -d "$work"
failures=0
checked=0
while IFS= read -r -d '' binary; do
    checked=$((checked + 1))
    symbols="$("$objdump" -t "$binary" | grep -c '^\[ *[0-9]*\]' || true)"
    if [ "$symbols" -ne 0 ]; then
        echo "FAIL ${binary#"$work"/}: $symbols symbols"
        failures=$((failures + 1))
    fi
done < <(find "$work" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0)
echo "$checked binaries checked, $failures with symbols"
[ "$checked" -gt 0 ] && [ "$failures" -eq 0 ]
