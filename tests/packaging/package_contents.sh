#!/bin/sh
# Usage: package_contents.sh BUILD_DIR SOURCE_DIR POLAXIS POLAXIS_CLI POLAXIS_SIM
set -u
build=$1
src=$2
polaxis=$3
cli=$4
sim=$5
for tool in cpack dpkg-deb dpkg-shlibdeps file; do
    command -v "$tool" >/dev/null || { echo "$tool not installed; skipping"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# gzip: the same contents, packed faster than with xz.
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" \
    -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    exit 1
fi
arch=$(dpkg --print-architecture)
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb=$work/polaxis_${version}_${arch}.deb
[ -f "$deb" ] || { ls "$work"; echo "FAIL: no $deb"; exit 1; }

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | sort >"$work/contents"
expected="/usr/bin/polaxis /usr/bin/polaxis-cli /usr/bin/polaxis-sim
/usr/share/applications/polaxis.desktop /usr/share/applications/polaxis-play.desktop
/usr/share/mime/packages/polaxis.xml
/usr/share/man/man1/polaxis.1.gz /usr/share/man/man1/polaxis-cli.1.gz
/usr/share/man/man1/polaxis-sim.1.gz
/usr/share/doc/polaxis/definitions.md /usr/share/doc/polaxis/line-protocol.md"
for size in 16 22 24 32 48 64 128 256; do
    expected="$expected /usr/share/icons/hicolor/${size}x${size}/apps/polaxis.png"
done
for file in $(cd "$src/examples" && find demo -type f); do
    expected="$expected /usr/share/polaxis/examples/$file"
done
for path in $expected; do
    grep -qx "$path" "$work/contents" || fail "the package lacks $path"
done
# Nothing outside /usr, and no build or test leftovers.
grep -v '^/usr' "$work/contents" | grep -v '^\.\?$' | while read -r path; do
    echo "FAIL: $path lies outside /usr"
done | grep . && failures=$((failures + 1))
grep -E 'tst_|bench|fuzz|icongen|screenshot' "$work/contents" && fail "test or tool files packed"

[ "$(dpkg-deb -f "$deb" Package)" = polaxis ] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 libc6 libstdc++6; do
    echo "$depends" | grep -q "$lib (>=" || fail "Depends lacks $lib: $depends"
done

# Recordings open with `polaxis --play`, through the MIME type's own name.
dpkg-deb -x "$deb" "$work/root"
mime=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$work/root/usr/share/mime/packages/polaxis.xml")
grep -q '<glob pattern="\*\.rec"/>' "$work/root/usr/share/mime/packages/polaxis.xml" ||
    fail "no *.rec glob"
play=$work/root/usr/share/applications/polaxis-play.desktop
grep -qx "MimeType=$mime;" "$play" || fail "the playback entry does not open $mime"
grep -qx 'Exec=polaxis --play %f' "$play" || fail "the playback entry does not run polaxis --play"

# Each manual page names every long option of its program's --help.
check_page() {
    page=$1
    shift
    text=$(gzip -dc "$work/root/usr/share/man/man1/$page.1.gz" | sed 's/\\-/-/g')
    for option in $("$@" --help 2>/dev/null | grep -o -- '--[a-z][a-z-]*' | sort -u); do
        echo "$text" | grep -q -- "$option" || fail "$page.1 does not describe $option ($*)"
    done
}
check_page polaxis "$polaxis"
check_page polaxis-sim "$sim"
for command in $("$cli" --help | sed -n 's/^  \([a-z][a-z]*\) .*/\1/p'); do
    gzip -dc "$work/root/usr/share/man/man1/polaxis-cli.1.gz" | grep -q "^\.SS \"$command " ||
        fail "polaxis-cli.1 has no section for the command $command"
    check_page polaxis-cli "$cli" "$command"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures problem(s) with $(basename "$deb")"
    exit 1
fi
echo "$(basename "$deb"): $(wc -l <"$work/contents") entries, Depends: $depends"
