#!/usr/bin/env bash
# Builds SQLite for x86_64-w64-mingw32 as a static library from Debian's own
# sqlite3 source (with Debian's patches), once per machine, into a cache
# outside the clone, and prints its install prefix (include/, lib/).
#
# The key covers the source version (that of the host's libsqlite3-dev, so
# both programs store with the same SQLite), the compiler, and the switches.
# Usage: scripts/windows-sqlite.sh     (cache root: $THERMO_CACHE or /var/cache/thermometer)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deb-src.sh
scripts/setup.sh dpkg-dev tcl libsqlite3-dev g++-mingw-w64-x86-64-posix >&2

# As Debian builds it, but without loading extensions (no DLLs beside the
# one-file program).
defines=(-DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION)
flags=(-O2 -g0)

version_of() { dpkg-query -W -f='${Version}' "$1"; }
source_version=$(version_of libsqlite3-dev)
compiler=$(version_of gcc-mingw-w64-x86-64-posix)
description="sqlite3 source $source_version
gcc-mingw-w64-x86-64-posix $compiler
switches: ${defines[*]} ${flags[*]}"
cache_entry windows-sqlite sqlite-mingw "$source_version" "$description" lib/libsqlite3.a
fetch_source windows-sqlite sqlite3 "$source_version"
start=$(date +%s)
(
  # The single-file source is made by the tree's own (native) tools.
  mkdir "$scratch/gen" && cd "$scratch/gen"
  "$src/configure" --disable-tcl --disable-readline >&2
  make sqlite3.c >&2
  mkdir -p "$scratch/stage/include" "$scratch/stage/lib"
  x86_64-w64-mingw32-gcc-posix "${flags[@]}" "${defines[@]}" -c sqlite3.c -o sqlite3.o
  x86_64-w64-mingw32-ar rcs "$scratch/stage/lib/libsqlite3.a" sqlite3.o
  cp sqlite3.h sqlite3ext.h "$scratch/stage/include/"
)
printf '%s\n' "$description" >"$scratch/stage/thermometer-cache-key.txt"
mv -T "$scratch/stage" "$prefix"
echo "windows-sqlite: built $prefix in $(( $(date +%s) - start )) s" >&2
echo "$prefix"
