#!/bin/sh
# Installs the Debian package as a user would, in a fresh Debian 12 root
# made with debootstrap (which downloads from Debian's mirror), and checks
# it there: apt-get installs it with what it depends on; polaxis --version,
# polaxis-cli defs on the installed demo, polaxis-sim --count 10, the
# dashboard started offscreen on the installed demo with its recording (as
# an ordinary user), and man polaxis-cli all work; purging the package then
# leaves no file of it behind. Needs root (debootstrap, chroot, mounts).
#
#   scripts/package-check.sh [PACKAGE.deb]
#
# Without an argument the package is built first (scripts/package.sh). The
# root goes into ./build-package-check (or $POLAXIS_PACKAGE_CHECK_DIR) and
# is made anew every run; $POLAXIS_DEBIAN_MIRROR names another mirror.
# Not part of scripts/test.sh: it downloads a whole base system.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
work=${POLAXIS_PACKAGE_CHECK_DIR:-$root/build-package-check}
mirror=${POLAXIS_DEBIAN_MIRROR:-http://deb.debian.org/debian}
if [ "$(id -u)" -ne 0 ]; then
    echo "package-check.sh: run as root (debootstrap and chroot need it)" >&2
    exit 1
fi
if [ $# -ge 1 ]; then
    deb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
else
    deb=$("$root/scripts/package.sh" | tail -n 1)
fi
[ -f "$deb" ] || { echo "package-check.sh: no package $deb" >&2; exit 1; }
command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap

chroot_dir=$work/root
mounted=""
cleanup() {
    for m in $mounted; do umount -l "$m" 2>/dev/null || true; done
}
trap cleanup EXIT INT TERM
rm -rf "$work"
mkdir -p "$work"
echo "== debootstrap bookworm into $chroot_dir"
debootstrap --variant=minbase bookworm "$chroot_dir" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 20 "$work/debootstrap.log"; exit 1; }
mount -t proc proc "$chroot_dir/proc" && mounted="$chroot_dir/proc $mounted"
mount --bind /dev "$chroot_dir/dev" && mounted="$chroot_dir/dev $mounted"
mount --bind /dev/pts "$chroot_dir/dev/pts" && mounted="$chroot_dir/dev/pts $mounted"
cp "$deb" "$chroot_dir/tmp/"
cp /etc/resolv.conf "$chroot_dir/etc/resolv.conf" 2>/dev/null || true

in_root() {
    chroot "$chroot_dir" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
        LANG=C.UTF-8 "$@"
}
# As an ordinary user, the way the programs are used.
as_user() {
    chroot --userspec=1000:1000 "$chroot_dir" env -i PATH=/usr/bin:/bin HOME=/home/user \
        LANG=C.UTF-8 XDG_RUNTIME_DIR=/tmp/runtime-user "$@"
}
# Runs a command as the user; true when it succeeds and its output has a
# line matching the pattern.
user_says() {
    pattern=$1
    shift
    as_user "$@" >"$work/said.txt" 2>&1
    status=$?
    cat "$work/said.txt"
    [ "$status" -eq 0 ] && grep -q "$pattern" "$work/said.txt"
}
failures=0
check() {
    name=$1
    shift
    if "$@" >"$work/step.log" 2>&1; then
        echo "ok    $name"
    else
        echo "FAIL  $name"
        sed 's/^/      /' "$work/step.log" | tail -n 20
        failures=$((failures + 1))
    fi
}

# What a user's system has before the package: the manual reader, and the
# caches the desktop keeps of MIME types and menu entries.
in_root apt-get update -qq
in_root apt-get install -y -qq --no-install-recommends man-db shared-mime-info \
    desktop-file-utils >/dev/null
in_root useradd -m -u 1000 user
in_root find / -xdev \( -path /proc -o -path /dev -o -path /tmp -o -path /var/cache \
    -o -path /var/lib/apt -o -path /var/lib/dpkg -o -path /var/log -o -path /home \) -prune \
    -o -print | sort >"$work/before.txt"

pkg=/tmp/$(basename "$deb")
check "apt-get install $(basename "$deb")" in_root apt-get install -y "$pkg"
check "polaxis --version" user_says '^Polaxis [0-9]' polaxis --version
check "polaxis-cli defs on the installed demo" user_says '^Signals (9):' \
    polaxis-cli defs /usr/share/polaxis/examples/demo/dashboard_signals.def
check "polaxis-sim --count 10" user_says '^rpm=[0-9.]* coolant=' polaxis-sim --count 10
check "man polaxis-cli" user_says '^POLAXIS-CLI(1)' env MANPAGER=cat MANWIDTH=100 man polaxis-cli
check "recordings are of the MIME type the playback entry opens" sh -c \
    'grep -q "application/x-polaxis-recording:\*\.rec" "$0/usr/share/mime/globs2" &&
     grep -q "application/x-polaxis-recording=polaxis-play.desktop" "$0/usr/share/applications/mimeinfo.cache"' \
    "$chroot_dir"

# The dashboard on the installed (read-only) demo with its layout and its
# recording, offscreen: it must come up and stay up, quietly.
cat >"$chroot_dir/tmp/run-dashboard.sh" <<'INNER'
#!/bin/sh
demo=/usr/share/polaxis/examples/demo
QT_QPA_PLATFORM=offscreen polaxis --project "$demo" --layout "$demo/layouts/demo.json" \
    --play "$demo/recordings/demo-run.rec" >/tmp/dashboard.log 2>&1 &
pid=$!
sleep 5
if ! kill -0 $pid 2>/dev/null; then
    wait $pid; echo "the dashboard ended early with status $?"; cat /tmp/dashboard.log; exit 1
fi
kill $pid; wait $pid 2>/dev/null
# Anything it said beyond the offscreen platform's notices.
if grep -v "XDG_RUNTIME_DIR\|runtime directory\|does not support propagateSizeHints" \
    /tmp/dashboard.log | grep -q .; then
    cat /tmp/dashboard.log; exit 1
fi
INNER
chmod 755 "$chroot_dir/tmp/run-dashboard.sh"
check "the dashboard offscreen on the installed demo with its recording" \
    as_user /bin/sh /tmp/run-dashboard.sh

in_root dpkg-query -L polaxis | sort >"$work/package-files.txt"
# The same layout and recording drawn to a picture by the installed
# programs, with the fonts and plugins of the installed system.
check "polaxis-cli snapshot of the demo 20 s into its recording" sh -c '
    chroot --userspec=1000:1000 "$0" env -i PATH=/usr/bin:/bin HOME=/home/user \
        polaxis-cli snapshot --project /usr/share/polaxis/examples/demo \
        --layout /usr/share/polaxis/examples/demo/layouts/demo.json \
        --play /usr/share/polaxis/examples/demo/recordings/demo-run.rec --at 20 \
        -o /home/user/demo.png && [ "$(stat -c %s "$0/home/user/demo.png")" -gt 20000 ]' \
    "$chroot_dir"
cp "$chroot_dir/home/user/demo.png" "$work/demo-snapshot.png" 2>/dev/null || true

check "apt-get purge polaxis" in_root apt-get purge -y polaxis
in_root find / -xdev \( -path /proc -o -path /dev -o -path /tmp -o -path /var/cache \
    -o -path /var/lib/apt -o -path /var/lib/dpkg -o -path /var/log -o -path /home \) -prune \
    -o -print | sort >"$work/after-purge.txt"
# Left behind: any path the package brought that was not there before, any
# new path named after it, and any mention of it in the desktop's caches.
# (The dependencies apt pulled in stay, as they do for a user, until
# autoremove.)
# Folders the package shares with packages still installed (the icon
# theme's size folders) rightly stay.
cat "$chroot_dir"/var/lib/dpkg/info/*.list | sort -u >"$work/still-owned.txt"
check "nothing of the package is left after the purge" sh -c '
    brought=$(comm -13 "$0/before.txt" "$0/package-files.txt")
    left=$( (echo "$brought"; comm -13 "$0/before.txt" "$0/after-purge.txt" | grep -i polaxis) |
        sort -u | comm -12 - "$0/after-purge.txt" | comm -23 - "$0/still-owned.txt")
    [ -z "$left" ] || { echo "left: $left"; exit 1; }
    mentions=$(grep -rIl polaxis "$1/usr/share/mime" "$1/usr/share/applications" \
        "$1/usr/share/icons" "$1/etc" 2>/dev/null || true)
    [ -z "$mentions" ] || { echo "mentioned in: $mentions"; exit 1; }
    [ "$(echo "$brought" | wc -l)" -gt 20 ] || { echo "too few files listed: $brought"; exit 1; }' \
    "$work" "$chroot_dir"

echo
if [ "$failures" -eq 0 ]; then
    echo "package-check: $(basename "$deb") installed, ran and went away cleanly"
else
    echo "package-check: $failures check(s) failed"
fi
[ "$failures" -eq 0 ]
