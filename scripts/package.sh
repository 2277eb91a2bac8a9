#!/bin/sh
# Builds the Debian package polaxis_<version>_<arch>.deb from the project's
# own install rules: the three programs, desktop entries, icons, the MIME
# type of recordings, manual pages, the references and the demo project.
# Its dependencies come from the binaries (dpkg-shlibdeps). The build goes
# into ./build-package (or $POLAXIS_PACKAGE_BUILD_DIR), without tests or
# benchmarks; the package's path is printed last.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${POLAXIS_PACKAGE_BUILD_DIR:-$root/build-package}
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPOLAXIS_WERROR=ON \
    -DPOLAXIS_BUILD_TESTS=OFF -DPOLAXIS_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/polaxis_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/polaxis_*.deb
