#!/bin/sh
# Builds the dashboard and its tests with AddressSanitizer, UndefinedBehavior-
# Sanitizer and LeakSanitizer in their own build directory and runs the tests
# there. Leaks inside system libraries are suppressed (sanitizers.supp).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${POLAXIS_SANITIZE_BUILD_DIR:-$root/build-sanitize}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DPOLAXIS_SANITIZE=ON \
    -DPOLAXIS_WERROR=ON -DPOLAXIS_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/scripts/sanitizers.supp
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
