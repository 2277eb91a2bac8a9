#!/bin/sh
# Runs a test program in a fresh X server of its own (Xvfb), for tests that
# need a real window system: real input events, real windows on a screen.
# Exits 77 (skipped) where Xvfb is not installed.
set -eu
if ! command -v xvfb-run >/dev/null; then
    echo "xvfb-run not installed; skipping"
    exit 77
fi
exec xvfb-run -a -s "-screen 0 1400x1000x24" "$@"
