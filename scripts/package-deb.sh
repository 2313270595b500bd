#!/usr/bin/env bash
# Builds the Debian package thermometer_<version>_amd64.deb into dist/, with
# Debian's hardening flags, stripped binaries and dependencies from
# dpkg-shlibdeps.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh dpkg-dev file
build=${PACKAGE_BUILD_DIR:-build-package}
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTHERMO_WERROR=ON \
  -DTHERMO_TESTS=OFF -DTHERMO_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS) -fno-ident" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake --build "$build" --parallel 2
(cd "$build" && cpack -G DEB)
mkdir -p dist
cp "$build"/thermometer_*.deb dist/
ls dist/thermometer_*.deb
