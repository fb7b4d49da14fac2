#!/usr/bin/env bash
# Every Windows binary the build makes, in any folder of the build tree, carries
# the PE hardening flags and needs no toolchain runtime DLL: only system DLLs and
# our own. Usage: check_pe_binaries.sh OBJDUMP BUILD_DIR [SKIPPED_DIR...]
# The skipped folders hold what the build did not make: the Wine prefix, CMake's
# own probes, and what the package tests unpack and build as a consumer would.
set -uo pipefail
objdump="$1"
build="$2"
shift 2
prune=(-path "$build/CMakeFiles")
for dir in "$@"; do
    prune+=(-o -path "$dir")
done
failures=0
checked=0
while IFS= read -r -d '' binary; do
    checked=$((checked + 1))
    if ! headers="$("$objdump" -p "$binary" 2>&1)"; then
        echo "FAIL $binary: not readable as a PE file"
        failures=$((failures + 1))
        continue
    fi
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
done < <(find "$build" \( "${prune[@]}" -o -path '*/CMakeFiles/CMakeScratch' \) -prune -o \
              -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0)
echo "$checked binaries checked, $failures problems"
[ "$checked" -gt 0 ] && [ "$failures" -eq 0 ]
