#!/usr/bin/env bash
# thermometer-cli --record --mqtt on the simulated board at one reading a
# second, with Debian's mosquitto broker on loopback stopped (SIGSTOP) for a
# minute in the middle of the run: how far each reading lies from its slot
# before, during and after the stop, and whether the store kept every tick.
# Usage: bench/mqtt_service.sh [path/to/thermometer-cli] [stopped seconds]
set -euo pipefail
cli=${1:-build/src/cli/thermometer-cli}
stopped=${2:-60}
work=$(mktemp -d)
broker=
service=
cleanup() {
  [ -n "$broker" ] && kill -CONT "$broker" 2>/dev/null && kill "$broker" 2>/dev/null
  [ -n "$service" ] && kill "$service" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf 'user root\npersistence false\nallow_anonymous true\nlog_dest none\nlistener %s 127.0.0.1\n' "$port" \
  >"$work/mosquitto.conf"
mosquitto -c "$work/mosquitto.conf" &
broker=$!
sleep 0.5

THERMO_DEMO_ADAPTER=usb THERMO_DEMO_SCRIPT=21.50,21.60,21.70,21.60 "$cli" --demo --record \
  --store "$work/readings.sqlite" --format csv --high 30 --mqtt "mqtt://127.0.0.1:$port" \
  >"$work/readings.csv" 2>"$work/said" &
service=$!
sleep 15
kill -STOP "$broker"
stopped_at=$(date +%s%3N)
sleep "$stopped"
kill -CONT "$broker"
resumed_at=$(date +%s%3N)
sleep 15
kill -TERM "$service"
wait "$service" || true
service=

# Lateness against the slots (the first stamp plus n seconds), by phase.
tail -n +2 "$work/readings.csv" | cut -d, -f1 | python3 -c '
import sys, datetime
stopped, resumed = int(sys.argv[1]), int(sys.argv[2])
stamps = [int(datetime.datetime.fromisoformat(line.strip()).timestamp() * 1000) for line in sys.stdin if line.strip()]
phases = {"before the stop": [], "broker stopped": [], "after": []}
for n, t in enumerate(stamps):
    late = t - stamps[0] - n * 1000
    phases["before the stop" if t < stopped else "broker stopped" if t < resumed else "after"].append(late)
for name, lates in phases.items():
    lates.sort()
    if lates:
        print(f"{name}: {len(lates)} readings, off the slot ms: median {lates[len(lates) // 2]}, max {lates[-1]}")
print(f"readings printed: {len(stamps)}")
' "$stopped_at" "$resumed_at"
echo "ticks in the store: $(python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute("select count(*) from ticks").fetchone()[0])' "$work/readings.sqlite")"
echo "what the service said:"
sed 's/^/  /' "$work/said"
