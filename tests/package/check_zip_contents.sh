#!/usr/bin/env bash
# Compares the files of a ZIP with the expected list.
# Usage: check_zip_contents.sh ZIP EXPECTED_LIST SECTION...
# The expected files are the lines of the named sections of EXPECTED_LIST.
set -euo pipefail
zip="$1"
list="$2"
shift 2

expected="$(awk -v wanted=" $* " '
    /^[[:space:]]*(#|$)/ { next }
    /^\[.*\]$/ { section = substr($0, 2, length($0) - 2); next }
    index(wanted, " " section " ") { print }
' "$list" | sort)"
actual="$(unzip -Z1 "$zip" | grep -v '/$' | sort)"

missing="$(comm -23 <(echo "$expected") <(echo "$actual"))"
unexpected="$(comm -13 <(echo "$expected") <(echo "$actual"))"
[ -n "$missing" ] && printf 'missing:    %s\n' $missing
[ -n "$unexpected" ] && printf 'unexpected: %s\n' $unexpected
echo "$(basename "$zip"): $(echo "$actual" | grep -c .) files"
[ -z "$missing" ] && [ -z "$unexpected" ]
