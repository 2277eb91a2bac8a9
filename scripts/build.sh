#!/bin/sh
# Installs what is missing and builds into ./build (or $POLAXIS_BUILD_DIR).
# Arguments go to CMake's configure step; POLAXIS_BUILD_TARGETS names the
# targets to build (default: everything).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${POLAXIS_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
if [ -n "${POLAXIS_BUILD_TARGETS:-}" ]; then
    # shellcheck disable=SC2086
    cmake --build "$build" -j"$(nproc)" --target $POLAXIS_BUILD_TARGETS
else
    cmake --build "$build" -j"$(nproc)"
fi
