#!/usr/bin/env bash
# The example --on-alarm command mails each alarm: thermometer-cli --record
# on the demo board runs docs/examples/alarm-mail, which sends through curl
# to an SMTP server on loopback (Python's own debugging server, which prints
# what it is sent).
# Usage: alarm_mail.sh THERMOMETER_CLI ALARM_MAIL
set -euo pipefail
cli=$1
hook=$2
dir=$(mktemp -d)
server=
cleanup() {
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "alarm_mail: $*" >&2; cat "$dir/mail" "$dir/err" >&2 2>/dev/null || true; exit 1; }

port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
/usr/bin/python3 -W ignore -u -m smtpd -n -c DebuggingServer "127.0.0.1:$port" >"$dir/mail" 2>&1 &
server=$!
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done
cat >"$dir/mail.conf" <<CONF
SMTP_URL=smtp://127.0.0.1:$port
MAIL_FROM=thermometer@example.org
MAIL_TO=lab@example.org
CONF

THERMO_DEMO_SCRIPT=21.00,23.00,21.00 timeout 60 "$cli" --demo --record --store "$dir/readings.sqlite" --count 3 \
  --interval 0.2 --high 22 --on-alarm "$hook $dir/mail.conf" >/dev/null 2>"$dir/err" || fail "the run failed"
for _ in $(seq 50); do
  [ "$(grep -c 'MESSAGE FOLLOWS' "$dir/mail")" -ge 2 ] && break
  sleep 0.1
done
# The server prints each line as Python bytes: the degree sign escaped.
grep -q 'Subject: Thermometer on COM1: High temperature alarm started' "$dir/mail" || fail "no mail of the start"
grep -q 'Temperature: 23.00 \\xc2\\xb0C' "$dir/mail" || fail "the start's mail has no temperature"
grep -q 'Limit: 22.00 \\xc2\\xb0C' "$dir/mail" || fail "the start's mail has no limit"
grep -q 'Subject: Thermometer on COM1: High temperature alarm ended' "$dir/mail" || fail "no mail of the end"
if grep -q -- '--on-alarm' "$dir/err"; then fail "the command said something"; fi
echo "alarm_mail: both alarms mailed"
