#!/bin/sh
# Starts the real dashboard in a real X server on the demo project, connected
# to the simulated device, and checks by a screenshot that its window is
# drawn. Usage: smoke.sh BUILD_DIR SOURCE_DIR OUTPUT.png
set -eu
build=$1
src=$2
shot=$3
if ! command -v xvfb-run >/dev/null; then
    echo "xvfb-run not installed; skipping"
    exit 77
fi
work=$(mktemp -d)
cp -r "$src/examples/demo" "$work/demo"
cat >"$work/run.sh" <<INNER
#!/bin/sh
set -eu
"$build/tools/sim/polaxis-sim" --defs "$work/demo/dashboard_signals.def" --pty --rate 200 >"$work/sim.out" &
sim=\$!
tries=0
until [ -s "$work/sim.out" ]; do
    tries=\$((tries + 1)); [ \$tries -gt 200 ] && exit 1
    sleep 0.05
done
port=\$(head -n 1 "$work/sim.out")
QT_QPA_PLATFORM=xcb "$build/src/app/polaxis" --project "$work/demo" --port "\$port" \
    --layout "$work/demo/layouts/demo.json" >"$work/app.log" 2>&1 &
app=\$!
status=0
QT_QPA_PLATFORM=xcb "$build/tests/smoke/polaxis-screenshot" "$shot" 200 30 || status=\$?
kill \$app \$sim 2>/dev/null || true
wait \$app 2>/dev/null || true
exit \$status
INNER
chmod +x "$work/run.sh"
status=0
xvfb-run -a -s "-screen 0 1280x900x24" "$work/run.sh" || status=$?
[ -d "$work/demo/recordings" ] || { echo "project sub-folders missing"; status=1; }
rm -rf "$work"
exit $status
