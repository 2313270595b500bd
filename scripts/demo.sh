#!/usr/bin/env bash
# Sets up, builds and starts the thermometer on the simulated interface board.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
exec "${BUILD_DIR:-build}/src/ui/thermometer-demo" "$@"
