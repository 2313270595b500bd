#!/usr/bin/env bash
# Makes ready in the per-machine cache the libraries the Windows build links:
# Qt, SQLite, libmosquitto and libmicrohttpd, each seeded or built from
# Debian's source by its own script. scripts/test-windows.sh calls the same
# scripts; this lets the suite time the libraries apart from the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh g++-mingw-w64-x86-64-posix >&2
for library in qt sqlite mosquitto microhttpd; do
  start=$(date +%s)
  prefix=$(scripts/windows-$library.sh)
  echo "windows-deps: $library ready in $(( $(date +%s) - start )) s: $prefix"
done
