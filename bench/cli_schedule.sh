#!/usr/bin/env bash
# thermometer-cli on the simulated board at --interval 0.1 for 60 s: how far
# each reading's time stamp lies from its slot (the first stamp plus n × 0.1 s),
# to compare with the tick counter's step (tick_step_ms of reading_bench, 4 ms
# on Linux), and the CPU time the whole run used.
# Usage: bench/cli_schedule.sh [path/to/thermometer-cli] [seconds]
set -euo pipefail
cli=${1:-build/src/cli/thermometer-cli}
seconds=${2:-60}
count=$((seconds * 10))
out=$(mktemp)
trap 'rm -f "$out" "$out.time" "$out.late"' EXIT
/usr/bin/time -f '%U %S %e' -o "$out.time" \
  env THERMO_DEMO_SCRIPT=22.00 "$cli" --demo --interval 0.1 --count "$count" --format csv >"$out"

# Stamps to milliseconds (within the day), then lateness against the slots.
tail -n +2 "$out" | cut -d, -f1 | awk -F'[T:.+-]' '
  { ms = (($4 * 60 + $5) * 60 + $6) * 1000 + $7
    if (NR == 1) first = ms
    print ms - first - (NR - 1) * 100 }' | sort -n >"$out.late"
readings=$(wc -l <"$out.late")
at() { sed -n "$1p" "$out.late"; }
echo "readings: $readings"
echo "off its slot, ms: min $(at 1), median $(at $((readings / 2 + 1))), 99th $(at $((readings * 99 / 100))), max $(at "$readings")"
read -r user system elapsed <"$out.time"
awk -v u="$user" -v s="$system" -v e="$elapsed" -v n="$count" 'BEGIN {
  printf "elapsed %.2f s, CPU %.2f s (%.1f %% of one core), %.2f ms CPU a reading\n", e, u + s, (u + s) / e * 100, (u + s) / n * 1000 }'
