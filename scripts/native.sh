#!/usr/bin/env bash
# The native stage of the tests: the code that needs no Windows header, built
# with clang under AddressSanitizer and UndefinedBehaviorSanitizer. Runs the
# seam-level unit tests, each fuzz target for a bounded time, and clang-tidy
# with the settings of the top-level .clang-tidy. Installs nothing
# (scripts/install-deps.sh does); fails on any finding.
#
#   HALVIK_FUZZ_SECONDS   time per fuzz target (default 20)
#   HALVIK_FUZZ_BUILD_DIR build folder (default build/fuzz)
#   HALVIK_TIDY_CACHE     where clang-tidy's passes are kept, across build
#                         folders and clones (default ~/.cache/halvik/clang-tidy)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HALVIK_FUZZ_BUILD_DIR:-$root/build/fuzz}"
seconds="${HALVIK_FUZZ_SECONDS:-20}"
jobs=2  # the whole machine: this stage never runs beside the timed Wine tests
# Our folders whose sources clang-tidy checks; the test programs are left out.
tidy_dirs="Cli|DLL_source|RegisterMap|Simulator|Utility|fuzz"
stage_start=$SECONDS

source "$root/scripts/compiler-cache.sh"
generator=()
[ -f "$build/CMakeCache.txt" ] || generator=(-G Ninja)
cmake -S "$root/fuzz" -B "$build" "${generator[@]}" "${compiler_cache[@]}" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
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

# clang-tidy over one share of the sources (tidy-runs/SHARE.list), into a log of its own.
run_tidy_share() {
    local share="$build/tidy-runs/$1" files rc=0
    mapfile -t files <"$share.list"
    clang-tidy -p "$build" --quiet --config-file="$root/.clang-tidy" --header-filter="^$root/($tidy_dirs)/" \
        "${files[@]}" >"$share.log" 2>/dev/null || rc=$?
    echo "$rc" >"$share.rc"
}

# Each source with the command that compiles it, the tree's own paths left out.
mapfile -t sources < <(awk -v root="$root" -v build="$build" '
    /^ *"command": / { command = $0; gsub(build, "<build>", command); gsub(root, "<root>", command) }
    /^ *"file": / { file = $0; sub(/^ *"file": "/, "", file); sub(/",?$/, "", file)
                    if (!(file in seen)) { seen[file] = 1; print file "\t" command } }' \
    "$build/compile_commands.json" | grep -E "^$root/($tidy_dirs)/" | sort -u)
# A source's verdict depends on the tool, the settings, the third-party headers,
# our headers, the generated version header, its command and itself: a source
# whose key passed once, in this tree or another clone, is not checked again.
tidy_cache="${HALVIK_TIDY_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/halvik/clang-tidy}"
mkdir -p "$tidy_cache"
common_key=$( (clang-tidy --version; cat "$root/.clang-tidy"
    dpkg-query -W libcli11-dev nlohmann-json3-dev googletest 2>/dev/null || true
    cat "$build"/generated/version/*.h
    find "$root" -path "$root/build" -prune -o -type f -regextype posix-extended \
        -regex "^$root/($tidy_dirs)/.*\.(h|hpp)$" -print0 | sort -z | xargs -0 cat) | sha256sum | cut -d' ' -f1)
tidy_files=()
tidy_keys=()
for entry in "${sources[@]}"; do
    file="${entry%%$'\t'*}"
    key=$( (echo "$common_key"; echo "${entry#*$'\t'}"; cat "$file") | sha256sum | cut -d' ' -f1)
    if [ ! -f "$tidy_cache/$key" ]; then
        tidy_files+=("$file")
        tidy_keys+=("$key")
    fi
done
rm -rf "$build/tidy-runs"
mkdir -p "$build/tidy-runs"

# One queue of $jobs slots: the fuzz targets first, each on a core of its own,
# then clang-tidy in shares of a few sources, which take the cores the fuzz
# targets leave free and run beside none of them.
echo "== fuzzing, ${seconds} s per target; clang-tidy (bugprone-*, cert-*) where a core is free"
mapfile -t targets <"$build/fuzz_targets.txt"
jobs_queue=()
for name in "${targets[@]}"; do
    [ -n "$name" ] && jobs_queue+=("run_target $name")
done
shares=0
for ((i = 0; i < ${#tidy_files[@]}; i += 4)); do
    printf '%s\n' "${tidy_files[@]:i:4}" >"$build/tidy-runs/$shares.list"
    printf '%s\n' "${tidy_keys[@]:i:4}" >"$build/tidy-runs/$shares.keys"
    jobs_queue+=("run_tidy_share $shares")
    shares=$((shares + 1))
done
running=0
for job in "${jobs_queue[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n
        running=$((running - 1))
    fi
    $job &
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

tidy_failed=0
for ((share = 0; share < shares; ++share)); do
    if [ "$(cat "$build/tidy-runs/$share.rc")" -ne 0 ]; then
        grep -E -A3 'warning:|error:' "$build/tidy-runs/$share.log" || cat "$build/tidy-runs/$share.log"
        tidy_failed=1
    else
        (cd "$tidy_cache" && xargs touch <"$build/tidy-runs/$share.keys")
    fi
done
if [ "$tidy_failed" -ne 0 ]; then
    echo "clang-tidy: findings above"
    failed=1
else
    echo "clang-tidy: ${#sources[@]} sources, ${#tidy_files[@]} checked, the others unchanged since they passed"
fi
[ "$failed" -eq 0 ] || exit 1
echo "== native stage passed in $((SECONDS - stage_start)) s"
