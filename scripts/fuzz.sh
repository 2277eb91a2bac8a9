#!/bin/sh
# Builds the fuzz targets with clang (ASan, UBSan, libFuzzer) in their own
# build directory and runs each on its committed corpus and dictionary.
# POLAXIS_FUZZ_SECONDS (default 60) is the time of the whole run, split
# evenly between the targets. Name targets to run only those:
#   scripts/fuzz.sh definitions layoutfile
# Inputs that fail are kept in the build directory's fuzz/artifacts/.
#
# Every target runs even when an earlier one fails. The run ends with one
# line per target, "fuzz <target>: ran clean ..." or "fuzz <target>: FOUND
# ...", and exits non-zero when any target failed or did not build. With
# POLAXIS_FUZZ_SUMMARY set, those lines are also written to that file.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${POLAXIS_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${POLAXIS_FUZZ_SECONDS:-60}
targets=${*:-lineprotocol definitions layoutfile dashboard recording csvexport}
summary=${POLAXIS_FUZZ_SUMMARY:-}
[ -z "$summary" ] || : >"$summary"
report() {
    echo "$1"
    [ -z "$summary" ] || echo "$1" >>"$summary"
}
if ! command -v clang++ >/dev/null 2>&1; then
    report "fuzz: skipped, clang++ not found"
    exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DPOLAXIS_BUILD_FUZZERS=ON -DPOLAXIS_BUILD_TESTS=OFF -DPOLAXIS_BUILD_BENCHMARKS=OFF \
    -DPOLAXIS_SANITIZE=ON >/dev/null
count=0
for target in $targets; do
    if ! cmake --build "$build" -j"$(nproc)" --target "fuzz_$target"; then
        touch "$work/$target.unbuilt"
    fi
    count=$((count + 1))
done
each=$((seconds / count))
[ "$each" -ge 1 ] || each=1
# Undefined behaviour fails the run like a crash does; allocations system
# libraries keep for the life of the process are no leak. Leaks are looked
# for after each input (libFuzzer's -detect_leaks), not at exit: the targets'
# application object ends with the process, after the toolkit's font cache
# has lost its owner, so an exit check reports that cache and nothing of ours.
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$root/scripts/sanitizers.supp:leak_check_at_exit=0
export QT_QPA_PLATFORM=offscreen
artifacts=$build/fuzz/artifacts
mkdir -p "$artifacts"
failed=0
results=$work/results
: >"$results"
for target in $targets; do
    if [ -e "$work/$target.unbuilt" ]; then
        echo "fuzz $target: FAILED, did not build" >>"$results"
        failed=1
        continue
    fi
    case $target in
    lineprotocol | definitions) maxlen=4096 ;;
    *) maxlen=16384 ;;
    esac
    mkdir -p "$work/$target"
    cp "$root/fuzz/corpus/$target"/* "$work/$target"/
    dict=
    [ -f "$root/fuzz/$target.dict" ] && dict=-dict=$root/fuzz/$target.dict
    echo "fuzz.sh: fuzz_$target for ${each}s"
    log=$work/$target.log
    status=0
    # shellcheck disable=SC2086
    "$build/fuzz/fuzz_$target" -max_total_time="$each" -max_len="$maxlen" \
        -artifact_prefix="$artifacts/$target-" $dict "$work/$target" >"$log" 2>&1 ||
        status=$?
    cat "$log"
    if [ "$status" -eq 0 ]; then
        runs=$(sed -n 's/^Done \([0-9]*\) runs in.*/\1/p' "$log" | tail -n 1)
        echo "fuzz $target: ran clean, ${runs:-?} inputs in ${each}s" >>"$results"
    else
        failed=1
        # The sanitizer's or libFuzzer's own one-line account of the fault,
        # and where the input that caused it was kept.
        what=$(grep -m 1 '^SUMMARY: ' "$log" ||
            grep -m 1 -E '^==[0-9]+== ?ERROR: |runtime error: |ERROR: libFuzzer: ' "$log" || true)
        input=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
        line="fuzz $target: FOUND ${what:-a failure (exit status $status)}"
        [ -z "$input" ] || line="$line; input kept in $input"
        echo "$line" >>"$results"
    fi
done
echo
while IFS= read -r line; do
    report "$line"
done <"$results"
exit $failed
