#!/bin/sh
# Installs, builds and starts the dashboard on the bundled demo project.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${POLAXIS_BUILD_DIR:-$root/build}
"$root/scripts/build.sh"
exec "$build/src/app/polaxis" --project "$root/examples/demo" "$@"
