#!/usr/bin/env bash
# Sets up, builds the demo and the command-line program (nothing else: no
# tests, no benchmarks) and starts the thermometer on the simulated interface
# board.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
THERMO_TARGETS="thermometer-demo thermometer-cli" scripts/build.sh
exec "${BUILD_DIR:-build}/src/ui/thermometer-demo" "$@"
