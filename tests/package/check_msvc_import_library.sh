#!/usr/bin/env bash
# Reads the MSVC import library back, since link.exe cannot run here: every
# member is a short import object for Halvik_Gsensor.dll, and together they
# import exactly the twelve exports, each as NAME and __imp_NAME.
# Usage: check_msvc_import_library.sh ZIP WORK_DIR LLVM_NM LLVM_OBJDUMP
# The library is taken from lib/ of the ZIP, unpacked into WORK_DIR.
set -euo pipefail
zip="$1"
work="$2"
nm="$3"
objdump="$4"
rm -rf "$work"
mkdir -p "$work"
unzip -q "$zip" lib/Halvik_Gsensor.lib -d "$work"
lib="$work/lib/Halvik_Gsensor.lib"
exports=(Library_Initial Library_Release Get_DLL_Version InitAccelerometer
         G_Sensor_Read G_Sensor_Write G_Sensor_X_Axis G_Sensor_Y_Axis G_Sensor_Z_Axis
         G_Sensor_XYZ_Axes G_Sensor_Read_Fifo G_Sensor_Read_Events)
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# Member names: llvm-nm prints "MEMBER:" before each member's symbols.
members="$("$nm" "$lib" | sed -n 's/^\(.*\):$/\1/p' | sort -u)"
[ "$members" = "Halvik_Gsensor.dll" ] || fail "members name $(echo $members) instead of Halvik_Gsensor.dll"

# The short import objects: one per export.
short_imports="$("$objdump" -a "$lib" | grep -c 'file format COFF-import-file' || true)"
[ "$short_imports" -eq "${#exports[@]}" ] || fail "$short_imports short import members instead of ${#exports[@]}"

# The symbols they define, against the twelve exports.
defined="$("$nm" --defined-only "$lib" | awk 'NF == 3 && $2 == "T" { print $3 }' | sort)"
expected="$(for name in "${exports[@]}"; do echo "$name"; echo "__imp_$name"; done | sort)"
if [ "$defined" != "$expected" ]; then
    fail "imported symbols differ from the twelve exports:"
    diff <(echo "$expected") <(echo "$defined") || true
fi
grep -q '__IMPORT_DESCRIPTOR_Halvik_Gsensor' <<<"$("$nm" "$lib")" || fail "no import descriptor for Halvik_Gsensor"

echo "$(basename "$lib"): $short_imports short imports, $failures problems"
[ "$failures" -eq 0 ]
