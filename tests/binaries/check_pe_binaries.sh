#!/usr/bin/env bash
# Every Windows binary of the build carries the PE hardening flags and needs no
# toolchain runtime DLL: only system DLLs and our own.
set -uo pipefail
objdump="$1"; shift
failures=0
checked=0
for dir in "$@"; do
    for binary in "$dir"/*.exe "$dir"/*.dll; do
        [ -e "$binary" ] || continue
        checked=$((checked + 1))
        headers="$("$objdump" -p "$binary")"
        for flag in DYNAMIC_BASE NX_COMPAT HIGH_ENTROPY_VA; do
            if ! grep -qw "$flag" <<<"$headers"; then
                echo "FAIL $binary: no $flag"
                failures=$((failures + 1))
            fi
        done
        runtime="$(grep -ioE 'DLL Name: (libstdc\+\+|libgcc|libwinpthread)[^ ]*' <<<"$headers")"
        if [ -n "$runtime" ]; then
            echo "FAIL $binary: needs ${runtime#DLL Name: }"
            failures=$((failures + 1))
        fi
    done
done
echo "$checked binaries checked, $failures problems"
[ "$checked" -gt 0 ] && [ "$failures" -eq 0 ]
