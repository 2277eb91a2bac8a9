#!/bin/sh
# Installs, builds with warnings as errors and runs every test; then runs
# them again in a sanitizer build, and runs every fuzz target briefly.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${POLAXIS_BUILD_DIR:-$root/build}
"$root/scripts/build.sh" -DPOLAXIS_WERROR=ON
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)")
"$root/scripts/sanitize.sh"
"$root/scripts/fuzz.sh"
