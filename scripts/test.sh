#!/bin/sh
# Installs, builds with warnings as errors and runs every test.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${POLAXIS_BUILD_DIR:-$root/build}
"$root/scripts/build.sh" -DPOLAXIS_WERROR=ON
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
"$root/scripts/fuzz.sh"
