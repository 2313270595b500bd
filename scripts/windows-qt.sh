#!/usr/bin/env bash
# Builds a static, release Qt 6 (qtbase) for x86_64-w64-mingw32 from Debian's
# own qt6-base source, once per machine, into a cache outside the clone, and
# prints its install prefix. A later run with the same key reuses the cache.
#
# The key covers the source version, the host Qt tools (which must be the same
# version), the MinGW compiler and runtime, and the configure switches.
# Usage: scripts/windows-qt.sh          (cache root: $THERMO_CACHE or /var/cache/thermometer)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deb-src.sh
scripts/setup.sh dpkg-dev qt6-base-dev-tools g++-mingw-w64-x86-64-posix >&2

switches=(-static -release -platform linux-g++ -xplatform win32-g++ -qt-host-path /usr
          -nomake examples -nomake tests
          -no-opengl -no-vulkan -no-dbus -no-icu
          -no-feature-direct2d1_1
          -qt-zlib -qt-pcre -qt-libpng -qt-libjpeg -qt-harfbuzz -qt-doubleconversion -qt-freetype -no-fontconfig
          -no-feature-network -no-feature-sql -no-feature-printsupport -no-feature-xml -no-feature-concurrent
          -no-feature-tabletevent)
# The cross compiler for the target side; the host side is the host Qt.
toolchain='set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)'
# Why: the +dfsg tarball has no wintab, so no tablet events; -no-direct2d
# breaks the link of the DirectWrite font database, so only direct2d1_1 is off;
# the offscreen platform (used by the tests) needs the bundled FreeType.

version_of() { dpkg-query -W -f='${Version}' "$1"; }
tools=$(version_of qt6-base-dev-tools)
compiler=$(version_of g++-mingw-w64-x86-64-posix)
runtime=$(version_of gcc-mingw-w64-x86-64-posix-runtime)
headers=$(version_of mingw-w64-x86-64-dev)
switch_hash=$(printf '%s\n' "${switches[@]}" "$toolchain" | sha256sum | cut -c1-12)
# The source must be the host tools' own version: the cross build runs them.
source_version=$tools
description="qt6-base source $source_version
qt6-base-dev-tools $tools
g++-mingw-w64-x86-64-posix $compiler
gcc-mingw-w64-x86-64-posix-runtime $runtime
mingw-w64-x86-64-dev $headers
switches $switch_hash: ${switches[*]}"
cache_entry windows-qt qt6-mingw "$source_version" "$description" lib/cmake/Qt6/qt.toolchain.cmake
fetch_source windows-qt qt6-base "$source_version" "it must match the host Qt tools"
mkdir "$scratch/build"
printf '%s\n' "$toolchain" >"$scratch/mingw.cmake"
start=$(date +%s)
(
  cd "$scratch/build"
  "$src/configure" -prefix "$prefix" "${switches[@]}" -- -DCMAKE_TOOLCHAIN_FILE="$scratch/mingw.cmake" \
    -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(gcc -print-multiarch)/cmake" >&2
  cmake --build . --parallel "${THERMO_JOBS:-$(nproc)}" >&2
  DESTDIR="$scratch/stage" cmake --install . >&2
)
printf '%s\n' "$description" >"$scratch/stage$prefix/thermometer-cache-key.txt"
mv -T "$scratch/stage$prefix" "$prefix"
echo "windows-qt: built $prefix in $(( $(date +%s) - start )) s" >&2
echo "$prefix"
