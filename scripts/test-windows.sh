#!/usr/bin/env bash
# Sets up, builds a static Qt, SQLite, libmosquitto and libmicrohttpd for
# Windows once per machine (scripts/windows-qt.sh, half an hour or more the first
# time; the others about a minute each), cross-compiles everything with
# MinGW-w64 (the core, the window, the demo, the command-line program and their tests)
# and runs the tests under Wine in an isolated /dev. Needs the native build
# for its pseudo-terminal helper, so it builds that first.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh g++-mingw-w64-x86-64-posix wine wine64 googletest
qt=$(scripts/windows-qt.sh)
sqlite=$(scripts/windows-sqlite.sh)
mosquitto=$(scripts/windows-mosquitto.sh)
microhttpd=$(scripts/windows-microhttpd.sh)
scripts/build.sh
native=${BUILD_DIR:-build}
cross=${WINDOWS_BUILD_DIR:-build-windows}
cmake -S . -B "$cross" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DTHERMO_WINDOWS_QT="$qt" \
  -DTHERMO_WINDOWS_SQLITE="$sqlite" -DTHERMO_WINDOWS_MOSQUITTO="$mosquitto" \
  -DTHERMO_WINDOWS_MICROHTTPD="$microhttpd" \
  -DTHERMO_BENCH=OFF -DTHERMO_WERROR=ON \
  -DTHERMO_PTY_LINK="$PWD/$native/tests/pty_com_link"
cmake --build "$cross" --parallel "$(nproc)"
# A test whose Wine process ends at once with no output at all (seen now and
# then under load, in tests that pass on every other run) is run once more.
scripts/wine-isolated.sh "$cross/wineprefix" \
  ctest --test-dir "$cross" --output-on-failure --timeout 300 -j 2 --repeat until-pass:2
# Once more with the real Windows platform on a display, as a Japanese
# Windows (code page 932) shows the window.
scripts/wine-desktop.sh "$cross/wineprefix-desktop" \
  scripts/wine-run.sh "$cross/tests/ui/ui_tests.exe" -platform windows
# The zip and the installer for Windows users; the zip's command-line program
# run from it, and the installer installed and removed in a fresh prefix.
bash scripts/package-windows.sh
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
(cd "$unpacked" && cmake -E tar xf "$OLDPWD"/dist/thermometer-*-windows-x86_64.zip)
reading=$(THERMO_DEMO_SCRIPT=21.50 scripts/wine-isolated.sh "$cross/wineprefix" \
  scripts/wine-run.sh "$unpacked"/thermometer-*/thermometer-cli.exe --demo | tr -d '\r')
[ "$reading" = "21.50 °C" ] || { echo "test-windows: the zipped thermometer-cli said '$reading'" >&2; exit 1; }
echo "test-windows: the zip's programs run"
python3 tests/scripts/docs_links_test.py "$(echo "$unpacked"/thermometer-*)" ||
  { echo "test-windows: the zip's pages do not hold together" >&2; exit 1; }
# The zip's command-line program publishes to Debian's broker on the host,
# with a password from a file.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mosquitto_passwd -b -c "$unpacked/passwd" thermometer windows-pw
mosquitto_passwd -b "$unpacked/passwd" watcher watcher-pw
chmod 0644 "$unpacked/passwd"
printf 'windows-pw\n' >"$unpacked/password"
printf 'user root\npersistence false\nallow_anonymous false\npassword_file %s\nlog_dest none\nlistener %s 127.0.0.1\n' \
  "$unpacked/passwd" "$port" >"$unpacked/mosquitto.conf"
mosquitto -c "$unpacked/mosquitto.conf" 2>/dev/null &
broker=$!
sleep 0.5
mosquitto_sub -p "$port" -u watcher -P watcher-pw -v -t 'thermometer/#' -W 120 >"$unpacked/seen" &
watcher=$!
sleep 0.5
THERMO_DEMO_SCRIPT=21.50 scripts/wine-isolated.sh "$cross/wineprefix" \
  scripts/wine-run.sh "$unpacked"/thermometer-*/thermometer-cli.exe --demo --record --count 3 --interval 0.5 \
  --store "Z:$unpacked/readings.sqlite" --mqtt "mqtt://thermometer@127.0.0.1:$port" \
  --mqtt-password-file "Z:$unpacked/password" >/dev/null
sleep 1
kill "$watcher" "$broker"
grep -qx 'thermometer/COM1/celsius 21.50' "$unpacked/seen" && grep -qx 'thermometer/COM1/availability offline' "$unpacked/seen" || {
  echo "test-windows: the broker saw from the Windows program:" >&2
  cat "$unpacked/seen" >&2
  exit 1
}
echo "test-windows: the Windows program publishes to the host's broker"
# The zip's command-line program serves its page and API, read by the host's curl.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
THERMO_DEMO_SCRIPT=21.50 scripts/wine-isolated.sh "$cross/wineprefix" \
  scripts/wine-run.sh "$unpacked"/thermometer-*/thermometer-cli.exe --demo --record --count 60 --interval 0.5 \
  --store "Z:$unpacked/served.sqlite" --http "$port" >/dev/null 2>"$unpacked/served.err" &
served=$!
for _ in $(seq 60); do
  curl -sf --max-time 5 "http://127.0.0.1:$port/api/v1/now" >"$unpacked/now" 2>/dev/null &&
    grep -q '"celsius":21.50' "$unpacked/now" && break
  sleep 0.5
done
curl -sf --max-time 5 -H 'Accept-Language: ja' "http://127.0.0.1:$port/" >"$unpacked/page" || true
wait "$served" || true
grep -q '"port":"COM1"' "$unpacked/now" && grep -q '<html lang="ja" data-unit="C">' "$unpacked/page" || {
  echo "test-windows: the Windows program's web server answered:" >&2
  cat "$unpacked/now" "$unpacked/page" "$unpacked/served.err" >&2
  exit 1
}
echo "test-windows: the Windows program serves its page and API"
rm -rf "$cross/wineprefix-installer"
scripts/wine-isolated.sh "$cross/wineprefix-installer" \
  scripts/test-installer.sh dist/thermometer-*-setup-x86_64.exe
