#!/usr/bin/env bash
# Builds the release into build/packages/: the main ZIP (the install tree, for
# the real sensor) and the demo ZIP (the same tree plus demo/ with the stand-in).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HALVIK_BUILD_DIR:-$root/build}"
packages="$build/packages"

"$root/scripts/install-deps.sh"
"$root/scripts/configure.sh" "$build"
cmake --build "$build" --parallel "$(nproc)"

rm -rf "$packages"
cpack --config "$build/CPackConfig.cmake" -B "$packages" >/dev/null
cpack --config "$build/CPackDemoConfig.cmake" -B "$packages" >/dev/null
rm -rf "$packages/_CPack_Packages"
ls -l "$packages"/*.zip
