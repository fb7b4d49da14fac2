#!/usr/bin/env bash
# Soaks a program on the stand-in with chaos on, under Xvfb, and fails when it
# leaks, shows what the bus cannot have given it, stops ticking or dies.
#   scripts/soak.sh [MINUTES] [TARGET]
# MINUTES defaults to 1 (fractions allowed); TARGET is what to soak: "dialog"
# (the utility's live axis display), "watch" (gsensor.exe watch, its samples
# read from a pipe) or "capture" (gsensor.exe capture run after run in the
# stand-in's sequence mode, each run judged). HALVIK_SOAK_SEED and HALVIK_SOAK_PERIOD_MS choose the chaos
# schedule; HALVIK_SOAK_INTERVAL_MS (300) and HALVIK_SOAK_FORMAT (json or csv)
# how watch samples and writes.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HALVIK_BUILD_DIR:-$root/build}"
minutes="${1:-1}"
target="${2:-dialog}"
seconds="$(awk -v m="$minutes" 'BEGIN { s = int(m * 60); if (s < 1) exit 1; print s }')" ||
    { echo "MINUTES must be a positive number, not '$minutes'" >&2; exit 2; }
chaos=(--seed "${HALVIK_SOAK_SEED:-20261215}" --period-ms "${HALVIK_SOAK_PERIOD_MS:-3000}")

case "$target" in
dialog)
    targets=(halvik_soak_monitor Halvik_Gsensor_Utility Halvik_Gsensor inpoutx64)
    command=("$build/tests-bin/halvik_soak_monitor.exe" --seconds "$seconds" "${chaos[@]}")
    ;;
watch)
    targets=(halvik_soak_monitor gsensor Halvik_Gsensor inpoutx64)
    command=("$build/tests-bin/halvik_soak_monitor.exe" --target watch --seconds "$seconds" "${chaos[@]}"
        --interval-ms "${HALVIK_SOAK_INTERVAL_MS:-300}" --format "${HALVIK_SOAK_FORMAT:-json}")
    ;;
capture)
    targets=(halvik_soak_monitor gsensor Halvik_Gsensor inpoutx64)
    command=("$build/tests-bin/halvik_soak_monitor.exe" --target capture --seconds "$seconds" "${chaos[@]}")
    ;;
*)
    echo "unknown TARGET '$target'; known: dialog, watch, capture" >&2
    exit 2
    ;;
esac

"$root/scripts/install-deps.sh"
"$root/scripts/configure.sh" "$build"

cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"
"$build/wine-run"    # boots the build tree's Wine prefix once
trap '"$build/wine-run" wineserver -k >/dev/null 2>&1 || true' EXIT
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/wine-run" "${command[@]}"
