#!/usr/bin/env bash
# The whole test suite: native, native under the sanitizers (ThreadSanitizer
# for the code on more than one thread), the Debian package, the monitoring
# service against a real Prometheus, then the Windows build under Wine. Each
# part sets up what it needs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/test-native.sh
bash scripts/test-sanitizers.sh
bash scripts/test-tsan.sh
bash scripts/test-package.sh
bash scripts/test-prometheus.sh
bash scripts/test-windows.sh
