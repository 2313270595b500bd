#!/usr/bin/env bash
# Sets up, builds and runs the native test suite (the window tests run headless).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh groff-base sigrok-cli xvfb openbox trayer xdotool imagemagick dbus-bin curl python3 chromium chromium-driver python3-selenium prometheus sqlite3
scripts/build.sh
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure --timeout 120 -j 2
