#!/bin/sh
# Installs, builds and starts the dashboard on the demo project, connected to
# the simulated device on a pseudo-terminal, with the demo layout loaded.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${POLAXIS_BUILD_DIR:-$root/build}
POLAXIS_BUILD_TARGETS="polaxis polaxis-sim" "$root/scripts/build.sh"

out=$(mktemp)
"$build/tools/sim/polaxis-sim" --defs "$root/examples/demo/dashboard_signals.def" \
    --pty --rate "${POLAXIS_DEMO_RATE:-100}" >"$out" &
sim=$!
trap 'kill $sim 2>/dev/null; rm -f "$out"' EXIT INT TERM
# The simulator prints its pseudo-terminal's path as its first line.
tries=0
until [ -s "$out" ]; do
    tries=$((tries + 1))
    [ $tries -gt 100 ] && { echo "polaxis-sim did not start" >&2; exit 1; }
    sleep 0.1
done
port=$(head -n 1 "$out")
echo "Simulated device on $port"

"$build/src/app/polaxis" --project "$root/examples/demo" --port "$port" \
    --layout "$root/examples/demo/layouts/demo.json" "$@"
