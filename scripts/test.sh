#!/bin/sh
# Installs, builds with warnings as errors and runs every test; then runs
# them again in a sanitizer build, and runs every fuzz target briefly.
#
# Every part runs even when an earlier one fails, and the run ends with a
# verdict: one line per fuzz target, then the tests of the normal and the
# sanitizer runs together as "tests: N passed, N failed". The exit status
# is non-zero when any part failed.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=${POLAXIS_BUILD_DIR:-$root/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
notes=$work/notes
: >"$notes"

# Runs a command with its output shown and kept in $work/$1.log; the
# command's own exit status is kept in $work/$1.status.
run_part() {
    name=$1
    shift
    { "$@" 2>&1; echo $? >"$work/$name.status"; } | tee "$work/$name.log"
    status=$(cat "$work/$name.status")
    if [ "$status" -ne 0 ]; then
        failed=1
        echo "$name: FAILED (exit status $status)" >>"$notes"
    fi
}

run_ctest() {
    (cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)")
}

run_part build "$root/scripts/build.sh" -DPOLAXIS_WERROR=ON
[ "$(cat "$work/build.status")" -eq 0 ] && run_part tests run_ctest
run_part sanitize "$root/scripts/sanitize.sh"
export POLAXIS_FUZZ_SUMMARY="$work/fuzz.summary"
run_part fuzz "$root/scripts/fuzz.sh"

# ctest ends each run with "N% tests passed, F tests failed out of T".
passed=0
failures=0
for part in tests sanitize; do
    [ -f "$work/$part.log" ] || continue
    counts=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\1 \2/p' \
        "$work/$part.log" | tail -n 1)
    if [ -z "$counts" ]; then
        [ "$(cat "$work/$part.status")" -eq 0 ] ||
            echo "$part: the tests did not run to their end" >>"$notes"
        continue
    fi
    set -- $counts
    failures=$((failures + $1))
    passed=$((passed + $2 - $1))
done

echo
echo "== verdict =="
cat "$notes"
[ -f "$work/fuzz.summary" ] && cat "$work/fuzz.summary"
echo "tests: $passed passed, $failures failed"
exit $failed
