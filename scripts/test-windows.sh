#!/usr/bin/env bash
# Sets up, cross-compiles the core (link, sensor, services, simulated board)
# and its tests for Windows with MinGW-w64, and runs them under Wine in an
# isolated /dev. Needs the native build for its pseudo-terminal helper, so it
# builds that first.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh g++-mingw-w64-x86-64-posix wine wine64 googletest
scripts/build.sh
native=${BUILD_DIR:-build}
cross=${WINDOWS_BUILD_DIR:-build-windows}
cmake -S . -B "$cross" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DTHERMO_GUI=OFF -DTHERMO_BENCH=OFF -DTHERMO_WERROR=ON \
  -DTHERMO_PTY_LINK="$PWD/$native/tests/pty_com_link"
cmake --build "$cross" --parallel 2
scripts/wine-isolated.sh "$cross/wineprefix" \
  ctest --test-dir "$cross" --output-on-failure --timeout 300 -j 2
