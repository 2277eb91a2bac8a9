#!/bin/sh
# Builds the fuzz targets with clang (ASan, UBSan, libFuzzer) in their own
# build directory and runs each on its committed corpus and dictionary.
# POLAXIS_FUZZ_SECONDS (default 60) is the time of the whole run, split
# evenly between the targets. Name targets to run only those:
#   scripts/fuzz.sh definitions layoutfile
# Inputs that fail are kept in the build directory's fuzz/artifacts/.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${POLAXIS_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${POLAXIS_FUZZ_SECONDS:-60}
targets=${*:-lineprotocol definitions layoutfile dashboard recording csvexport}
if ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzz.sh: clang++ not found, skipping the fuzzers"
    exit 0
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DPOLAXIS_BUILD_FUZZERS=ON -DPOLAXIS_BUILD_TESTS=OFF -DPOLAXIS_BUILD_BENCHMARKS=OFF \
    -DPOLAXIS_SANITIZE=ON >/dev/null
count=0
for target in $targets; do
    cmake --build "$build" -j"$(nproc)" --target "fuzz_$target"
    count=$((count + 1))
done
each=$((seconds / count))
[ "$each" -ge 1 ] || each=1
# Undefined behaviour fails the run like a crash does; allocations system
# libraries keep for the life of the process are no leak.
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$root/scripts/sanitizers.supp
export QT_QPA_PLATFORM=offscreen
artifacts=$build/fuzz/artifacts
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in $targets; do
    case $target in
    lineprotocol | definitions) maxlen=4096 ;;
    *) maxlen=16384 ;;
    esac
    # The toolkit gives every widget on the canvas a window buffer of the
    # widget's size that it never draws into (the view draws the widget),
    # so an item of a huge stored size allocates gigabytes that take no
    # memory. Allocations alone do not fail the dashboard target; memory in
    # use still does (-rss_limit_mb, 2 GB).
    limits=
    [ "$target" = dashboard ] && limits=-malloc_limit_mb=1048576
    mkdir -p "$work/$target"
    cp "$root/fuzz/corpus/$target"/* "$work/$target"/
    dict=
    [ -f "$root/fuzz/$target.dict" ] && dict=-dict=$root/fuzz/$target.dict
    echo "fuzz.sh: fuzz_$target for ${each}s"
    "$build/fuzz/fuzz_$target" -max_total_time="$each" -max_len="$maxlen" \
        -artifact_prefix="$artifacts/$target-" $limits $dict "$work/$target"
done
