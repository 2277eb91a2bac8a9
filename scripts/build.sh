#!/bin/sh
# Installs what is missing and builds into ./build (or $POLAXIS_BUILD_DIR).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${POLAXIS_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
