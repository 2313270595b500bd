#!/usr/bin/env bash
# The Windows service under Wine's own service manager, end to end: the demo
# installed with --install-service runs, keeps its readings in ProgramData
# and says what happens in its log (the alarms of its port's settings file
# too); `sc stop` ends it with every reading written, within the wait hint
# it gives; --remove-service removes it; one made by hand with sc create and
# an option refused says so in its log.
# Run inside scripts/wine-isolated.sh (ctest is), with WINEPREFIX set.
# Usage: service_test.sh THERMOMETER_CLI_EXE
set -euo pipefail
cli=$1
here=$(dirname "$0")
run() { "$here/../../scripts/wine-run.sh" "$cli" "$@"; }
sc() { wine sc "$@" 2>/dev/null | tr -d '\r'; }
fail() { echo "service_test: $*" >&2; exit 1; }
folder=$WINEPREFIX/drive_c/ProgramData/thermometer
store='C:\ProgramData\thermometer\demo-readings.sqlite'
log=$folder/thermometer-COM1.log
run --remove-service --demo >/dev/null 2>&1 || true
rm -f "$folder/demo-readings.sqlite"* "$log" "$log.old"
# A log past 1 MiB from an earlier run, moved aside as the service starts.
mkdir -p "$folder"
trap 'rm -f "$folder/thermometer-COM1.ini"; run --remove-service --demo >/dev/null 2>&1 || :' EXIT
# The port's settings file, read by default: an alarm the demo's room is in.
printf '[alarm]\r\nupper=-50\r\n' >"$folder/thermometer-COM1.ini"
head -c 1100000 /dev/zero | tr '\0' 'x' >"$log"

# The state sc query reports, as its number: 1 stopped, 3 stop pending, 4 running.
state() { sc query thermometer-COM1 | sed -n 's/^ *STATE *: *\([0-9]\).*/\1/p'; }
field() { sc query thermometer-COM1 | sed -n "s/^ *$1 *: *\([0-9]*\).*/\1/p"; }
readings() { run --export --store "$store" 2>/dev/null | tr -d '\r'; }
# Whether the log $1 (its lines end in CR LF) has a line matching $2.
logged() { [ -f "$1" ] && tr -d '\r' <"$1" | grep -q -- "$2"; }

said=$(run --install-service --demo --interval 0.5 2>&1 | tr -d '\r') || fail "--install-service failed: $said"
[[ $said == *"the service thermometer-COM1 (Thermometer on COM1) is installed and records into $store"* ]] ||
  fail "--install-service said: $said"
again=$(run --install-service --demo 2>&1 | tr -d '\r') && fail "a second --install-service went through"
[[ $again == *"the service is installed already; remove it first with --remove-service"* ]] ||
  fail "a second --install-service said: $again"

# Registered to start with the system, as LocalService, with the options given.
key='HKLM\System\CurrentControlSet\Services\thermometer-COM1'
config=$(wine reg query "$key" 2>/dev/null | tr -d '\r')
for line in 'Start    REG_DWORD    0x2' 'ObjectName    REG_SZ    NT AUTHORITY\LocalService' \
            'DisplayName    REG_SZ    Thermometer on COM1' '--as-service --demo --interval 0.5'; do
  [[ $config == *"$line"* ]] || fail "the service's registry key lacks '$line': $config"
done
# Its own copy of the program, where LocalService may read it.
copy='C:\Program Files\DigitalThermometer\service\thermometer-cli.exe'
[[ $config == *"ImagePath    REG_SZ    \"$copy\" --as-service"* ]] ||
  fail "the service does not run its copy of the program, quoted: $config"
cmp -s "$cli" "$WINEPREFIX/drive_c/Program Files/DigitalThermometer/service/thermometer-cli.exe" ||
  fail "the service's copy of the program is not the one installed"

for _ in $(seq 40); do [ "$(state)" = 4 ] && break; sleep 0.25; done
[ "$(state)" = 4 ] || fail "the service is not running: $(sc query thermometer-COM1)"
# The store commits every 5 s.
for _ in $(seq 60); do readings | grep -q '°C$' && break; sleep 0.5; done
readings | grep -q '°C$' || fail "no readings reached $store"
logged "$log" 'the service thermometer-COM1 starts: --as-service --demo --interval 0.5$' || fail "the log does not say the service started: $(head -c 2000 "$log")"
[ "$(stat -c %s "$log.old")" = 1100000 ] && [ "$(stat -c %s "$log")" -lt 10000 ] ||
  fail "the log past 1 MiB was not moved aside: $(ls -l "$folder")"

# Stopped while readings wait to be written: the last of them, taken up to
# the stop, are in the store once it has stopped.
sleep 3
asked=$(date +%s.%N)
pending=$(sc stop thermometer-COM1)
[[ $pending == *'STOP_PENDING'* ]] || fail "sc stop said: $pending"
hint=$(printf '%d' "$(sed -n 's/^ *WAIT_HINT *: *\(0x[0-9a-f]*\).*/\1/p' <<<"$pending")")
for _ in $(seq 120); do [ "$(state)" = 1 ] && break; sleep 0.25; done
stopped=$(date +%s.%N)
[ "$(state)" = 1 ] || fail "the service did not stop: $(sc query thermometer-COM1)"
ms() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%d", (b - a) * 1000 }'; }
took=$(ms "$asked" "$stopped")
[ "$hint" -ge 1000 ] && [ "$took" -le "$hint" ] || fail "the stop took $took ms, with a wait hint of $hint ms"
[ "$(field WIN32_EXIT_CODE)" = 0 ] && [ "$(field SERVICE_EXIT_CODE)" = 0 ] ||
  fail "the service stopped with an error: $(sc query thermometer-COM1)"
last=$(readings | tail -n 1 | cut -d' ' -f1)
late=$(ms "$(date -d "$last" +%s.%N)" "$asked")
[ "$late" -le 1500 ] || fail "the last reading stored, $last, is $late ms before the stop: the rest was lost"
logged "$log" 'the service thermometer-COM1 stops (exit status 0)$' ||
  fail "the log does not say the service stopped: $(cat "$log")"
logged "$log" '^thermometer-cli: high-temperature alarm started on COM1: .* above the limit of -50.00 °C$' &&
  logged "$log" '^thermometer-cli: high-temperature alarm ended on COM1: the run stopped' ||
  fail "the alarm of thermometer-COM1.ini is not in the log: $(cat "$log")"

said=$(run --remove-service --demo 2>&1 | tr -d '\r') || fail "--remove-service failed: $said"
[[ $said == *"the service thermometer-COM1 is removed; its readings stay in $store"* ]] ||
  fail "--remove-service said: $said"
wine sc query thermometer-COM1 >/dev/null 2>&1 && fail "sc query still finds the service"
wine reg query "$key" >/dev/null 2>&1 && fail "the service's registry key is still there"
[ ! -e "$WINEPREFIX/drive_c/Program Files/DigitalThermometer" ] || fail "the service's copy of the program is left"
again=$(run --remove-service --demo 2>&1 | tr -d '\r') && fail "a second --remove-service went through"
[[ $again == *"--remove-service: no such service is installed"* ]] || fail "a second --remove-service said: $again"
readings | grep -q '°C$' || fail "the readings went with the service"

# A service made by hand (sc create) with an option that cannot be: it
# stops at once, with the refusal in its log and exit status 1.
wine sc create thermometer-COM9 binPath= "$(winepath -w "$cli") --as-service --demo --interval 0 COM9" >/dev/null 2>&1 ||
  fail "sc create failed"
trap 'wine sc delete thermometer-COM9 >/dev/null 2>&1 || :; rm -f "$folder/thermometer-COM1.ini"' EXIT
rm -f "$folder/thermometer-COM9.log"
wine sc start thermometer-COM9 >/dev/null 2>&1 || true
for _ in $(seq 120); do
  [ "$(sc query thermometer-COM9 | sed -n 's/^ *STATE *: *\([0-9]\).*/\1/p')" = 1 ] &&
    logged "$folder/thermometer-COM9.log" 'stops (exit status 1)$' && break
  sleep 0.25
done
logged "$folder/thermometer-COM9.log" '^thermometer-cli: --interval must be a number of seconds from 0.1 to 86400$' ||
  fail "the refusal is not in the service's log: $(cat "$folder/thermometer-COM9.log" 2>&1)"
[ "$(sc query thermometer-COM9 | sed -n 's/^ *SERVICE_EXIT_CODE *: *\([0-9]*\).*/\1/p')" = 1 ] ||
  fail "the refused service's exit status is not 1: $(sc query thermometer-COM9)"
wine sc delete thermometer-COM9 >/dev/null 2>&1 || fail "sc delete failed"
echo "service_test: installed, ran, stopped in $took ms (hint $hint ms) with its last reading $late ms from" \
  "the stop, removed"
