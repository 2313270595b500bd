#!/usr/bin/env bash
# Builds GNU libmicrohttpd for x86_64-w64-mingw32 as a static library from
# Debian's own source (with Debian's patches), once per machine, into a cache
# outside the clone, and prints its install prefix (include/, lib/).
#
# Without HTTPS: GnuTLS would have to be built for MinGW as well, so the
# Windows program refuses --http-cert and says so.
# Usage: scripts/windows-microhttpd.sh  (cache root: $THERMO_CACHE or /var/cache/thermometer)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deb-src.sh
scripts/setup.sh dpkg-dev libmicrohttpd-dev g++-mingw-w64-x86-64-posix >&2

switches=(--host=x86_64-w64-mingw32 --enable-static --disable-shared --disable-https --disable-doc
          --disable-examples --disable-curl --disable-postprocessor --disable-dauth --with-threads=posix
          --disable-nls CC=x86_64-w64-mingw32-gcc-posix "CFLAGS=-O2 -g0")

version_of() { dpkg-query -W -f='${Version}' "$1"; }
# The host's library version, so that both programs serve alike.
source_version=$(version_of libmicrohttpd-dev)
compiler=$(version_of gcc-mingw-w64-x86-64-posix)
description="libmicrohttpd source $source_version
gcc-mingw-w64-x86-64-posix $compiler
switches: ${switches[*]}"
cache_entry windows-microhttpd microhttpd-mingw "$source_version" "$description" lib/libmicrohttpd.a
fetch_source windows-microhttpd libmicrohttpd "$source_version"
start=$(date +%s)
(
  mkdir "$scratch/build" && cd "$scratch/build"
  "$src/configure" --prefix="$scratch/stage" "${switches[@]}" >&2
  make -C src/microhttpd -j"${THERMO_JOBS:-$(nproc)}" >&2
  make -C src/microhttpd install >&2
  make -C src/include install >&2
)
rm -rf "$scratch/stage/lib/pkgconfig" "$scratch/stage/lib"/*.la
printf '%s\n' "$description" >"$scratch/stage/thermometer-cache-key.txt"
mv -T "$scratch/stage" "$prefix"
echo "windows-microhttpd: built $prefix in $(( $(date +%s) - start )) s" >&2
echo "$prefix"
