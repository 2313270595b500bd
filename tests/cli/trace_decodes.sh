#!/usr/bin/env bash
# A trace of a run decodes with sigrok's I2C decoder to the configuration
# write and the reading's bytes, on a port that follows at once and on an
# adapter whose CTS is a late copy (there the looks wait, and the device's
# bits must still land in the right clocks).
# Usage: trace_decodes.sh THERMOMETER-CLI SIGROK-CLI
set -euo pipefail
cli=$1
sigrok=$2
[ -x "$sigrok" ] || { echo "trace_decodes: sigrok-cli is not installed (apt-get install sigrok-cli)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 21.50 °C is 6880 counts, 0x1AE0; -12.25 °C is -3920, 0xF0B0. The status byte
# echoes the settings 0x99 with the ready bit clear.
expected_for() {
  printf '%s\n' Write 'Address write: 68' 'Data write: 99'
  for bytes in "$@"; do
    printf '%s\n' Read 'Address read: 68'
    for byte in $bytes 19; do printf 'Data read: %s\n' "$byte"; done
  done
}

for adapter in port usb-late-cts usb-polled-cts; do
  THERMO_DEMO_ADAPTER=$adapter THERMO_DEMO_SCRIPT=21.50,-12.25 \
    "$cli" --demo --count 2 --interval 0.1 --trace "$work/$adapter.vcd" > "$work/readings"
  printf '21.50 °C\n-12.25 °C\n' | diff - "$work/readings"
  "$sigrok" -I vcd -i "$work/$adapter.vcd" -P i2c:scl=scl:sda=sda \
    -A i2c=address-read:address-write:data-read:data-write | sed 's/^i2c-1: //' > "$work/decoded"
  if ! expected_for "1A E0" "F0 B0" | diff - "$work/decoded"; then
    echo "trace_decodes: the $adapter trace decodes wrong (above: expected, decoded)" >&2
    exit 1
  fi
done

# Bounded: the trace ends at its limit, says so, and the readings go on.
THERMO_DEMO_SCRIPT=21.50 "$cli" --demo --count 3 --interval 0.1 --trace "$work/small.vcd" --trace-limit 2 \
  > "$work/readings" 2> "$work/errors"
[ "$(wc -l < "$work/readings")" -eq 3 ]
grep -q 'the trace reached its limit of 2 KiB' "$work/errors"
[ "$(stat -c %s "$work/small.vcd")" -le 2048 ]

# A trace that cannot be written is an error before anything starts.
if THERMO_DEMO_SCRIPT=21.50 "$cli" --demo --trace "$work/missing/folder/trace.vcd" > "$work/readings" 2> "$work/errors"; then
  echo "trace_decodes: an unwritable trace did not fail" >&2
  exit 1
fi
[ ! -s "$work/readings" ]
grep -q 'cannot write the trace' "$work/errors"
echo "trace_decodes: the traces decode"
