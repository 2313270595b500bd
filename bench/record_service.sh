#!/usr/bin/env bash
# thermometer-cli as a service on the simulated board, one reading a second
# for a minute: its peak memory (the process's largest resident size), and
# the CPU each tick costs beside the bus (the main thread, which runs the
# engine, and the store's thread; the bus thread's own waits and line calls
# are shown apart). Recording with alarms; the same with the textfile too;
# and the textfile service alone, as it was before recording, for
# comparison.
# Usage: bench/record_service.sh [path/to/thermometer-cli] [seconds]
set -euo pipefail
cli=${1:-build/src/cli/thermometer-cli}
seconds=${2:-60}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ticks_per_second=$(getconf CLK_TCK)

# Nanoseconds on the CPU of a process's threads, by name, from /proc's
# scheduler statistics.
thread_cpu() {
  for task in /proc/"$1"/task/*; do
    echo "$(cat "$task/comm") $(cut -d' ' -f1 "$task/schedstat")"
  done | awk '{ cpu[$1] += $2 } END { for (t in cpu) print t, cpu[t] }'
}

# The difference of two of those, thread by thread.
cpu_between() {
  awk 'NR == FNR { before[$1] = $2; next } { print $1, $2 - before[$1] }' "$1" "$2"
}

measure() {
  local label=$1
  shift
  THERMO_DEMO_ADAPTER=usb THERMO_DEMO_SCRIPT=21.50 /usr/bin/time -f '%M' -o "$work/rss" \
    "$cli" --demo "$@" >/dev/null 2>"$work/err" &
  local timer=$!
  sleep 1
  local pid
  pid=$(pgrep -P "$timer" -f thermometer-cli | head -1)
  # From the first second on: the start-up is not a tick's.
  thread_cpu "$pid" >"$work/cpu-start"
  sleep "$seconds"
  thread_cpu "$pid" >"$work/cpu-end"
  cpu_between "$work/cpu-start" "$work/cpu-end" >"$work/cpu"
  local hwm
  hwm=$(awk '/VmHWM/ { print $2 }' /proc/"$pid"/status)
  kill -TERM "$pid"
  wait "$timer" || true
  local engine bus
  engine=$(awk '$1 != "thermometer-bus" { s += $2 } END { print s }' "$work/cpu")
  bus=$(awk '$1 == "thermometer-bus" { s += $2 } END { print s + 0 }' "$work/cpu")
  awk -v label="$label" -v e="$engine" -v b="$bus" -v n="$seconds" -v hwm="$hwm" -v rss="$(cat "$work/rss")" 'BEGIN {
    printf "%s: peak memory %.1f MB (%.1f MB at exit); CPU a tick %.3f ms beside the bus (the bus thread %.3f ms)\n",
      label, hwm / 1024, rss / 1024, e / n / 1e6, b / n / 1e6 }'
}

measure "--record with alarms" --record --store "$work/readings.sqlite" --high 30 --low 10
measure "--record with alarms and --textfile" --record --store "$work/readings.sqlite" --high 30 --low 10 \
  --textfile "$work"
measure "--textfile alone" --textfile "$work"
