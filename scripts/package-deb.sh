#!/usr/bin/env bash
# Builds the Debian package thermometer_<version>_amd64.deb into dist/, with
# Debian's hardening flags, stripped binaries and dependencies from
# dpkg-shlibdeps. With PACKAGE_BUILD_DIR naming a build that scripts/build.sh
# made (the same flags and prefix, tests and all), the package is made from
# its programs instead of building them again.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh dpkg-dev file
build=${PACKAGE_BUILD_DIR:-build-package}
if [ -n "${PACKAGE_BUILD_DIR:-}" ] && [ -f "$build/CMakeCache.txt" ]; then
  cmake --build "$build" --parallel "$(nproc)"
else
  BUILD_DIR=$build scripts/build.sh -DTHERMO_TESTS=OFF -DTHERMO_BENCH=OFF
fi
rm -f "$build"/thermometer_*.deb
(cd "$build" && cpack -G DEB)
mkdir -p dist
rm -f dist/thermometer_*.deb
cp "$build"/thermometer_*.deb dist/
ls dist/thermometer_*.deb
