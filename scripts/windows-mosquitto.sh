#!/usr/bin/env bash
# Builds the mosquitto project's client library for x86_64-w64-mingw32 as a
# static library from Debian's own mosquitto source (with Debian's patches),
# once per machine, into a cache outside the clone, and prints its install
# prefix (include/, lib/libmosquitto_static.a).
#
# Without TLS: OpenSSL would have to be built for MinGW as well, so the
# Windows program refuses mqtts:// and says so. Without the library's own
# thread: the program drives the connection from its event loop.
# Usage: scripts/windows-mosquitto.sh  (cache root: $THERMO_CACHE or /var/cache/thermometer)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deb-src.sh
scripts/setup.sh dpkg-dev cmake libmosquitto-dev g++-mingw-w64-x86-64-posix >&2

switches=(-DWITH_TLS=OFF -DWITH_TLS_PSK=OFF -DWITH_THREADING=OFF -DWITH_SRV=OFF -DWITH_SOCKS=OFF
          -DWITH_STATIC_LIBRARIES=ON -DWITH_PIC=OFF -DWITH_BROKER=OFF -DWITH_APPS=OFF -DWITH_CLIENTS=OFF
          -DWITH_PLUGINS=OFF -DWITH_CJSON=OFF -DDOCUMENTATION=OFF -DWITH_LIB_CPP=OFF -DCMAKE_BUILD_TYPE=Release)
toolchain='set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)'

version_of() { dpkg-query -W -f='${Version}' "$1"; }
# The host's library version, so that both programs speak with the same client.
source_version=$(version_of libmosquitto-dev)
compiler=$(version_of gcc-mingw-w64-x86-64-posix)
description="mosquitto source $source_version
gcc-mingw-w64-x86-64-posix $compiler
switches: ${switches[*]}
$toolchain"
cache_entry windows-mosquitto mosquitto-mingw "$source_version" "$description" lib/libmosquitto_static.a
fetch_source windows-mosquitto mosquitto "$source_version"
start=$(date +%s)
(
  printf '%s\n' "$toolchain" >"$scratch/mingw.cmake"
  cmake -S "$src" -B "$scratch/build" -DCMAKE_TOOLCHAIN_FILE="$scratch/mingw.cmake" "${switches[@]}" >&2
  cmake --build "$scratch/build" --target libmosquitto_static --parallel "${THERMO_JOBS:-$(nproc)}" >&2
  mkdir -p "$scratch/stage/include" "$scratch/stage/lib"
  cp "$scratch/build/lib/libmosquitto_static.a" "$scratch/stage/lib/"
  cp "$src/include/mosquitto.h" "$src/include/mqtt_protocol.h" "$scratch/stage/include/"
)
printf '%s\n' "$description" >"$scratch/stage/thermometer-cache-key.txt"
mv -T "$scratch/stage" "$prefix"
echo "windows-mosquitto: built $prefix in $(( $(date +%s) - start )) s" >&2
echo "$prefix"
