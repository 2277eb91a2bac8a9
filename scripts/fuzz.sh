#!/bin/sh
# Builds the line-protocol fuzzer with clang (ASan, UBSan, libFuzzer) in its
# own build directory and runs it for a bounded time on the committed corpus.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${POLAXIS_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${POLAXIS_FUZZ_SECONDS:-60}
if ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzz.sh: clang++ not found, skipping the fuzzer"
    exit 0
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DPOLAXIS_BUILD_FUZZERS=ON -DPOLAXIS_BUILD_TESTS=OFF -DPOLAXIS_BUILD_BENCHMARKS=OFF \
    -DPOLAXIS_SANITIZE=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_lineprotocol
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root"/fuzz/corpus/* "$work"/
"$build/fuzz/fuzz_lineprotocol" -max_total_time="$seconds" -max_len=4096 "$work"
