#!/usr/bin/env bash
# The whole test suite: native, native under the sanitizers (ThreadSanitizer
# for the code on more than one thread), the Debian package, the monitoring
# service against a real Prometheus, then the Windows build under Wine. Each
# part sets up what it needs. Each phase's wall time is said as it ends, and
# all of them again with the total at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
times=()
suite_start=$(date +%s)
phase() {
  local name=$1 start status=0
  shift
  start=$(date +%s)
  "$@" || status=$?
  local took=$(( $(date +%s) - start ))
  times+=("$(printf '%-14s %4d:%02d' "$name" $((took / 60)) $((took % 60)))")
  echo "test.sh: phase $name took $((took / 60)) min $((took % 60)) s$([ "$status" = 0 ] || echo ", and FAILED ($status)")"
  [ "$status" = 0 ] || summary
  return "$status"
}
summary() {
  local took=$(( $(date +%s) - suite_start ))
  echo "test.sh: wall time of each phase (min:s)"
  printf '  %s\n' "${times[@]}"
  printf '  %-14s %4d:%02d\n' total $((took / 60)) $((took % 60))
}
phase native bash scripts/test-native.sh
phase sanitizers bash scripts/test-sanitizers.sh
phase tsan bash scripts/test-tsan.sh
phase package bash scripts/test-package.sh
phase prometheus bash scripts/test-prometheus.sh
phase windows-deps bash scripts/windows-deps.sh
phase windows bash scripts/test-windows.sh
summary
