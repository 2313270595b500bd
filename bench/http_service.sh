#!/usr/bin/env bash
# thermometer-cli --record --http on the simulated board (a USB adapter, a
# reading a second) over a store holding 30 days of readings, on loopback:
# - /api/v1/now under load (wrk): requests a second and latency percentiles;
# - 200 live streams held at once: the service's memory (VmRSS, VmHWM);
# - the 30-day span's history as the page asks for it, request to last byte;
# - the page in headless Chromium: when the temperature shows, by the
#   browser's own clock from the start of navigation;
# - how far each reading lay from its slot throughout.
# Usage: bench/http_service.sh [build folder]
set -euo pipefail
build=${1:-build}
cli=$build/src/cli/thermometer-cli
work=$(mktemp -d)
service=
cleanup() {
  [ -n "$service" ] && kill "$service" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$build/bench/make_long_store" "$work/readings.sqlite" >&2

THERMO_DEMO_ADAPTER=usb "$cli" --demo --record --store "$work/readings.sqlite" --format csv --high 30 \
  --http "$port" >"$work/readings.csv" 2>"$work/said" &
service=$!
for _ in $(seq 50); do curl -sf "http://127.0.0.1:$port/api/v1/now" >/dev/null && break; sleep 0.2; done
url=http://127.0.0.1:$port
rss() { grep -E '^(VmRSS|VmHWM)' "/proc/$service/status" | tr -s ' \t' ' ' | paste -sd' '; }
echo "memory at start: $(rss)"

echo "== /api/v1/now under load (wrk, 4 connections, 15 s)"
wrk --latency -t 2 -c 4 -d 15s "$url/api/v1/now" | grep -E 'Requests/sec|^ +(50|90|99)%'

echo "== the 30-day span's history (1000 columns), 10 times: seconds to the last byte"
for _ in $(seq 10); do
  curl -s -o /dev/null -w '%{time_total}\n' "$url/api/v1/history?span=2592000000&columns=1000"
done | sort -n | awk '{ t[NR] = $1 } END { printf "median %s s, slowest %s s\n", t[int((NR + 1) / 2)], t[NR] }'

echo "== 200 live streams held for 20 s"
/usr/bin/python3 - "$port" "$service" <<'PY'
import socket, sys, time
port, pid = int(sys.argv[1]), sys.argv[2]
streams = []
for _ in range(200):
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall(b"GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
    s.setblocking(False)
    streams.append(s)
received = [0] * len(streams)
deadline = time.monotonic() + 20
while time.monotonic() < deadline:
    for i, s in enumerate(streams):
        try:
            received[i] += s.recv(65536).count(b"data: ")
        except BlockingIOError:
            pass
    time.sleep(0.2)
status = dict(line.split(":", 1) for line in open(f"/proc/{pid}/status"))
print(f"events each stream received: min {min(received)}, max {max(received)}; "
      f"VmRSS {status['VmRSS'].strip()}, VmHWM {status['VmHWM'].strip()}")
PY

echo "== the page in headless Chromium: the temperature shown after navigation starts (5 loads)"
/usr/bin/python3 - "$url" <<'PY'
import sys, time
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
options = webdriver.ChromeOptions()
options.binary_location = "/usr/bin/chromium"
for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1000,900"):
    options.add_argument(argument)
driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
shown = []
for _ in range(5):
    driver.get(sys.argv[1] + "/")
    for _ in range(100):
        marks = driver.execute_script("return performance.getEntriesByName('reading-shown').map(m => m.startTime)")
        if marks:
            shown.append(marks[0])
            break
        time.sleep(0.05)
driver.quit()
print("ms: " + ", ".join(f"{t:.0f}" for t in shown))
PY

echo "memory at the end: $(rss)"
kill -TERM "$service"
wait "$service" || true
service=
echo "== readings against their slots"
tail -n +2 "$work/readings.csv" | cut -d, -f1 | python3 -c '
import sys, datetime
stamps = [int(datetime.datetime.fromisoformat(line.strip()).timestamp() * 1000) for line in sys.stdin if line.strip()]
lates = sorted(t - stamps[0] - n * 1000 for n, t in enumerate(stamps))
print(f"{len(stamps)} readings; late by: median {lates[len(lates) // 2]} ms, most {lates[-1]} ms")'
