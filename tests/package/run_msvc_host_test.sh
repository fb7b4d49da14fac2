#!/usr/bin/env bash
# Builds the MSVC-ABI host against the main ZIP, unpacked into a fresh folder and
# found through Halvik_Gsensor_DIR alone, then runs it under Wine beside the
# stand-in.
# Usage: run_msvc_host_test.sh ZIP WORK_DIR CLANG LLD_LINK LLVM_DLLTOOL WINE_RUN STANDIN_DLL
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
zip="$1"
work="$2"
clang="$3"
lld_link="$4"
dlltool="$5"
wine_run="$6"
standin="$7"

rm -rf "$work"
mkdir -p "$work/package"
unzip -q "$zip" -d "$work/package"

cmake -S "$here/msvc_host" -B "$work/build" -G Ninja \
    -DHalvik_Gsensor_DIR="$work/package/lib/cmake/Halvik_Gsensor" \
    -DHALVIK_CLANG="$clang" -DHALVIK_LLD_LINK="$lld_link" -DHALVIK_LLVM_DLLTOOL="$dlltool"
cmake --build "$work/build"

cp "$standin" "$work/build/"
cd "$work/build"
HALVIK_INPOUT_SIM="axes=-300,2,256;bus_us=0;register=0x2B:0x41;register=0x30:0x92" "$wine_run" msvc_host.exe
