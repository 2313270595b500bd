#!/usr/bin/env bash
# The window's program on a port that thermometer-cli records, as a person
# uses it on a desktop, in Japanese and in English: under Xvfb with a window
# manager and, on a private session bus, the fake notification service. The
# recording reads a simulated board under the name ttyUSB0, into the store
# the window uses too, then into the system service's store. Enter on 測定
# shows the recording (the title says who records), Enter on 停止 stops
# watching while the recording goes on, and the recording stopped by
# SIGTERM is told in the title and a notification.
# Usage: watch_trial.sh THERMOMETER-DEMO THERMOMETER-CLI FAKE-NOTIFICATIONS [SHOTS-FOLDER]
set -euo pipefail
demo=$1
cli=$2
fake=$3
shots=${4:-}
if [ "${WATCH_TRIAL_BUS:-}" != 1 ]; then
  exec env WATCH_TRIAL_BUS=1 dbus-run-session -- bash "$0" "$@"
fi
trial=watch_trial
source "$(dirname "$0")/desktop_session.sh"

export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data THERMO_STORE=$work/readings.sqlite
export THERMO_SYSTEM_STORE=$work/system/readings.sqlite
mkdir -p "$XDG_CONFIG_HOME/thermometer"
live_written() { sed -n 's/.*"written":\([0-9]*\).*/\1/p' "$store".port-*.live 2>/dev/null; }
recorded() { [ -n "$(live_written)" ]; }

# The user's own recording, then the system service's (a recording into the
# system store, which the window only reads), each in both languages.
for pass in ja:user en:user ja:service en:service; do
  language=${pass%:*} recorder=${pass#*:}
  if [ $recorder = user ]; then
    store=$THERMO_STORE
  else
    store=$THERMO_SYSTEM_STORE
    mkdir -p "$(dirname "$store")"
  fi
  case $pass in
    ja:user) watching="デジタル温度計 — コマンドラインが記録中" ;;
    en:user) watching="Thermometer — the CLI records" ;;
    ja:service) watching="デジタル温度計 — サービスが記録中" ;;
    en:service) watching="Thermometer — the service records" ;;
  esac
  if [ $language = ja ]; then
    name="デジタル温度計" ended="デジタル温度計 — 記録は終わりました" notice="記録が終わりました"
  else
    name="Digital Thermometer" ended="Thermometer — recording ended" notice="The recording ended"
  fi
  printf '[General]\nlanguage=%s\nlast_port=ttyUSB0\n' $language > "$XDG_CONFIG_HOME/thermometer/thermometer.ini"
  : > "$work/notifications.log"
  "$cli" --demo --record ttyUSB0 --store "$store" > "$work/recording.txt" 2>&1 &
  recording=$!
  pids+=($recording)
  await recorded || fail "$pass: the recording wrote no live file"
  "$demo" &
  program=$!
  pids+=($program)
  await xdotool search --name "^$name\$" || fail "$pass: no window"
  window=$(xdotool search --name "^$name\$" | head -1)
  xdotool windowactivate --sync "$window"
  xdotool key Return
  await xdotool search --name "^$watching\$" || fail "$pass: Start did not watch the recording"
  sleep 2
  [ -n "$shots" ] && import -frame -window "$window" "$shots/watch-$recorder-$language.png"

  xdotool windowactivate --sync "$window"
  xdotool key Return
  await xdotool search --name "^$name\$" || fail "$pass: Stop did not stop watching"
  before=$(live_written)
  sleep 2
  kill -0 $recording 2>/dev/null || fail "$pass: Stop ended the recording"
  [ "$(live_written)" -gt "$before" ] || fail "$pass: the recording stopped writing"

  xdotool windowactivate --sync "$window"
  xdotool key Return
  await xdotool search --name "^$watching\$" || fail "$pass: Start did not watch again"
  sleep 1
  kill -TERM $recording
  await xdotool search --name "^$ended\$" || fail "$pass: the recording's end was not told"
  wait $recording || fail "$pass: the recording did not end cleanly"
  await grep -q "^$notice	" "$work/notifications.log" || fail "$pass: no notification: $(cat "$work/notifications.log")"
  sleep 0.5
  [ -n "$shots" ] && import -frame -window "$window" "$shots/watch-ended-$recorder-$language.png"
  grep -q . "$work/recording.txt" || fail "$pass: the recording read nothing"
  kill -TERM $program
  wait $program || fail "$pass: the window ended with an error"
  echo "watch_trial: $pass: watched, stopped watching, told '$(head -1 "$work/notifications.log" | cut -f1-2)'"
done
