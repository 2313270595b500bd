#!/usr/bin/env bash
# End to end with the real thing: Debian's node_exporter with its textfile
# collector on a folder of this test's, Debian's Prometheus scraping it every
# second, and thermometer-cli --demo --textfile writing there. Everything
# listens on loopback on free ports, lives in its own temporary folder and is
# stopped at the end; each wait is bounded.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! scripts/setup.sh prometheus prometheus-node-exporter curl python3 >&2; then
  echo "test-prometheus: SKIPPED: prometheus and prometheus-node-exporter cannot be installed here" >&2
  exit 0
fi
cli=${BUILD_DIR:-build}/src/cli/thermometer-cli
[ -x "$cli" ] || scripts/build.sh >&2

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "test-prometheus: $*" >&2
  for log in "$work"/*.log; do echo "--- $log" >&2; tail -20 "$log" >&2; done
  exit 1
}
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

mkdir -p "$work/textfile" "$work/tsdb"
exporter_port=$(free_port)
prometheus_port=$(free_port)
web_port=$(free_port)
printf 'scrape-pw\n' >"$work/web-password"

prometheus-node-exporter --web.listen-address="127.0.0.1:$exporter_port" \
  --collector.disable-defaults --collector.textfile \
  --collector.textfile.directory="$work/textfile" >"$work/node-exporter.log" 2>&1 &
pids+=($!)

cat >"$work/prometheus.yml" <<CONFIG
global:
  scrape_interval: 1s
  evaluation_interval: 1s
rule_files:
  - $PWD/docs/examples/thermometer.rules.yml
scrape_configs:
  - job_name: node
    static_configs:
      - targets: ["127.0.0.1:$exporter_port"]
  - job_name: thermometer
    basic_auth:
      username: thermometer
      password_file: $work/web-password
    static_configs:
      - targets: ["127.0.0.1:$web_port"]
CONFIG
promtool check config "$work/prometheus.yml" >/dev/null || fail "the configuration does not check"
prometheus --config.file="$work/prometheus.yml" --storage.tsdb.path="$work/tsdb" \
  --web.listen-address="127.0.0.1:$prometheus_port" >"$work/prometheus.log" 2>&1 &
pids+=($!)

THERMO_DEMO_SCRIPT=21.50 "$cli" --demo --textfile "$work/textfile" --interval 1 >"$work/cli.out" 2>"$work/cli.log" &
cli_pid=$!
pids+=($cli_pid)

# The value of an instant query's first result, or nothing.
query() {
  curl -fsS --max-time 2 "http://127.0.0.1:$prometheus_port/api/v1/query" --data-urlencode "query=$1" 2>/dev/null |
    python3 -c 'import json, sys; r = json.load(sys.stdin)["data"]["result"]; print(r[0]["value"][1] if r else "")' \
      2>/dev/null || true
}
# Waits up to 60 s for `query` to give `expected`.
await() {
  for _ in $(seq 120); do
    [ "$(query "$1")" = "$2" ] && return 0
    sleep 0.5
  done
  fail "$1 never came back as $2 (last: '$(query "$1")')"
}

await 'thermometer_celsius{port="COM1",job="node"}' 21.5
await 'thermometer_up{port="COM1",job="node"}' 1
promtool check metrics <"$work/textfile/thermometer-COM1.prom" || fail "the textfile does not check"
echo "test-prometheus: Prometheus has the demo board's 21.50 °C through node_exporter"

kill -TERM "$cli_pid"
wait "$cli_pid" || fail "thermometer-cli ended with $? on SIGTERM"
await 'thermometer_up{port="COM1",job="node"}' 0
await 'count(thermometer_celsius{job="node"})' ''
echo "test-prometheus: stopping the program turned thermometer_up to 0"

# The recording service scraped by Prometheus itself, through its login.
THERMO_DEMO_SCRIPT=22.25 "$cli" --demo --record --store "$work/readings.sqlite" \
  --http "127.0.0.1:$web_port" --http-password-file "$work/web-password" >"$work/web.out" 2>"$work/web.log" &
web_pid=$!
pids+=($web_pid)
await 'thermometer_celsius{port="COM1",job="thermometer"}' 22.25
await 'up{job="thermometer"}' 1
kill -TERM "$web_pid"
wait "$web_pid" || fail "thermometer-cli --http ended with $? on SIGTERM"
await 'up{job="thermometer"}' 0
echo "test-prometheus: Prometheus scrapes the recording service's /metrics with its login"
