#!/usr/bin/env bash
# Builds the consumer against the main ZIP as another developer would: unpacked
# into a fresh folder, found through Halvik_Gsensor_DIR alone, built with the
# cross toolchain, then run under Wine beside the stand-in.
# Usage: run_consumer_test.sh ZIP WORK_DIR TOOLCHAIN_FILE WINE_RUN STANDIN_DLL
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
zip="$1"
work="$2"
toolchain="$3"
wine_run="$4"
standin="$5"

rm -rf "$work"
mkdir -p "$work/package"
unzip -q "$zip" -d "$work/package"

cmake -S "$here/consumer" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DHalvik_Gsensor_DIR="$work/package/lib/cmake/Halvik_Gsensor"
cmake --build "$work/build"

cp "$standin" "$work/build/"
cd "$work/build"
HALVIK_INPOUT_SIM="axes=-300,2,256;bus_us=0;register=0x2B:0x41;register=0x30:0x92" "$wine_run" halvik_consumer.exe
