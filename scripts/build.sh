#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR), with Debian's own
# compiler and linker flags (hardening, format checks) and install prefix, as
# the package is built: the package can be made from this very build. Options
# given after them (the sanitizers' flags, say) take their place. THERMO_TARGETS
# names the targets to build (default: all).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
debian=()
if command -v dpkg-buildflags >/dev/null; then
  debian=(-DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS) -fno-ident"
          -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)")
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHERMO_WERROR=ON -DCMAKE_INSTALL_PREFIX=/usr \
  "${debian[@]}" "$@"
targets=()
for target in ${THERMO_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
