#!/usr/bin/env bash
# The native stage of the tests: the code that needs no Windows header, built
# with clang under AddressSanitizer and UndefinedBehaviorSanitizer. Runs the
# seam-level unit tests, each fuzz target for a bounded time, and clang-tidy.
# Installs nothing (scripts/install-deps.sh does); fails on any finding.
#
#   HALVIK_FUZZ_SECONDS   time per fuzz target (default 20)
#   HALVIK_FUZZ_BUILD_DIR build folder (default build/fuzz)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HALVIK_FUZZ_BUILD_DIR:-$root/build/fuzz}"
seconds="${HALVIK_FUZZ_SECONDS:-20}"
jobs=2  # the whole machine: this stage never runs beside the timed Wine tests
# Our folders whose sources clang-tidy checks; the test programs are left out.
tidy_dirs="Cli|DLL_source|RegisterMap|Simulator|Utility|fuzz"
stage_start=$SECONDS

generator=()
[ -f "$build/CMakeCache.txt" ] || generator=(-G Ninja)
cmake -S "$root/fuzz" -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" --parallel "$jobs" | { grep -v '^\[' || true; }

# Reports with file and line when a symbolizer is at hand.
symbolizer=$(command -v llvm-symbolizer || ls /usr/lib/llvm-*/bin/llvm-symbolizer 2>/dev/null | tail -n 1 || true)
if [ -n "$symbolizer" ]; then
    export ASAN_SYMBOLIZER_PATH="$symbolizer"
fi

echo "== unit tests under ASan and UBSan"
if ! (cd "$build" && ctest --output-on-failure --parallel "$jobs" >"$build/unit-tests.log" 2>&1); then
    cat "$build/unit-tests.log"
    exit 1
fi
grep -E 'tests passed' "$build/unit-tests.log"

# Each target grows a corpus of its own in the build folder, from the committed
# seeds; a finding is kept there too, as finding-*.
run_target() {
    local name=$1 work="$build/fuzz-runs/$1" options=()
    mkdir -p "$work/corpus"
    rm -f "$work"/finding-*
    if [ -f "$root/fuzz/$name.dict" ]; then
        options+=(-dict="$root/fuzz/$name.dict")
    fi
    local rc=0
    "$build/$name" "$work/corpus" "$root/fuzz/corpus/$name" "${options[@]}" \
        -max_total_time="$seconds" -timeout=10 -print_final_stats=1 -artifact_prefix="$work/finding-" \
        >"$work/log" 2>&1 || rc=$?
    echo "$rc" >"$work/rc"
}

echo "== fuzzing, ${seconds} s per target"
mapfile -t targets <"$build/fuzz_targets.txt"
running=0
for name in "${targets[@]}"; do
    [ -n "$name" ] || continue
    if [ "$running" -ge "$jobs" ]; then
        wait -n
        running=$((running - 1))
    fi
    run_target "$name" &
    running=$((running + 1))
done
wait

failed=0
for name in "${targets[@]}"; do
    [ -n "$name" ] || continue
    work="$build/fuzz-runs/$name"
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
    if [ "$(cat "$work/rc")" -ne 0 ]; then
        finding=$(ls "$work"/finding-* 2>/dev/null | head -n 1 || true)
        echo "$name: FAILED (exit $(cat "$work/rc")); to see it again: $build/$name ${finding:-<no input kept>}"
        grep -E -m 20 'property violated|ERROR|runtime error|SUMMARY|^ +#[0-9]+ ' "$work/log" || tail -n 20 "$work/log"
        failed=1
    else
        echo "$name: ${runs:-?} executions, no finding"
    fi
done
[ "$failed" -eq 0 ] || exit 1

echo "== clang-tidy (bugprone-*, cert-*)"
mapfile -t sources < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$build/compile_commands.json" |
    grep -E "^$root/($tidy_dirs)/" | sort -u)
# Its verdict depends only on these folders' files, the flags, the settings and
# the tool, so an unchanged tree that passed once is not checked again.
tidy_key=$( (clang-tidy --version; cat "$root/fuzz/clang-tidy.yaml" "$build/compile_commands.json"
    find "$root" -path "$root/build" -prune -o -type f -regextype posix-extended \
        -regex "^$root/($tidy_dirs)/.*\.(c|cc|cpp|h|hpp)$" -print0 | sort -z | xargs -0 cat) | sha256sum)
if [ -f "$build/clang-tidy.passed" ] && [ "$(cat "$build/clang-tidy.passed")" = "$tidy_key" ]; then
    echo "clang-tidy: ${#sources[@]} sources, unchanged since they last passed"
else
    rm -f "$build/clang-tidy.passed"
    if ! printf '%s\n' "${sources[@]}" |
        xargs -P "$jobs" -n 4 clang-tidy -p "$build" --quiet --config-file="$root/fuzz/clang-tidy.yaml" \
            --header-filter="^$root/($tidy_dirs)/" \
            >"$build/clang-tidy.log" 2>/dev/null; then
        grep -E -A3 'warning:|error:' "$build/clang-tidy.log" || cat "$build/clang-tidy.log"
        echo "clang-tidy: findings above"
        exit 1
    fi
    echo "$tidy_key" >"$build/clang-tidy.passed"
    echo "clang-tidy: ${#sources[@]} sources, no finding"
fi
echo "== native stage passed in $((SECONDS - stage_start)) s"
