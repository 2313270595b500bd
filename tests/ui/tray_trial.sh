#!/usr/bin/env bash
# The window's program as a person uses it on a desktop with a tray and a
# notification service: under Xvfb with a window manager, Debian's trayer (an
# XEmbed tray) and, on a private session bus, the fake notification service.
# Driven by keyboard: Shift+F10, A, an upper limit of 10 °C, Enter, then
# Enter on 測定. The simulated room is warmer than that, so the high alarm
# starts: one notification comes, and the tray shows the icon in red. Then
# keep measuring: the window closed hides to the tray, and comes back at a
# click on the icon; SIGTERM ends the program.
# Usage: tray_trial.sh THERMOMETER-DEMO FAKE-NOTIFICATIONS [SHOTS-FOLDER]
set -euo pipefail
demo=$1
fake=$2
shots=${3:-}
if [ "${TRAY_TRIAL_BUS:-}" != 1 ]; then
  exec env TRAY_TRIAL_BUS=1 dbus-run-session -- bash "$0" "$@"
fi

trial=tray_trial
source "$(dirname "$0")/desktop_session.sh"
trayer --edge bottom --align right --widthtype pixel --width 120 --heighttype pixel --height 24 \
  --transparent false --tint 0xC0C0C0 --SetDockType true >/dev/null 2>&1 &
pids+=($!)

# A new user: settings and readings in folders of the trial's own.
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
"$demo" &
program=$!
pids+=($program)
await xdotool search --name "デジタル温度計" || fail "no window"
window=$(xdotool search --name "デジタル温度計" | head -1)
# Shift+F10, then A in the menu; once more if a busy machine was slow to
# show the menu.
open_dialog() {
  for _ in 1 2 3; do
    xdotool windowactivate --sync "$window"
    xdotool key shift+F10
    sleep 1
    xdotool key a
    for _ in $(seq 20); do
      xdotool search --name "警報の設定" >/dev/null 2>&1 && return 0
      sleep 0.25
    done
    xdotool key Escape
  done
  return 1
}
open_dialog || fail "no alarm dialog"
dialog=$(xdotool search --name "警報の設定" | head -1)
sleep 0.5
xdotool type 10
sleep 0.3
[ -n "$shots" ] && import -frame -window "$dialog" "$shots/alarm-dialog.png"
xdotool key Return
await grep -q '^upper=10$' "$XDG_CONFIG_HOME/thermometer/thermometer.ini" || fail "the limit was not saved"
xdotool search --name "警報の設定" >/dev/null 2>&1 && fail "the dialog is still open"
xdotool windowactivate --sync "$window"
xdotool key Return
await grep -q . "$work/notifications.log" || fail "no notification"
sleep 2.5  # more readings above the limit: no more notifications
lines=$(wc -l < "$work/notifications.log")
[ "$lines" = 1 ] || fail "$lines notifications, not one: $(cat "$work/notifications.log")"
IFS=$'\t' read -r summary body urgency < "$work/notifications.log"
[ "$summary" = "温度が上限を超えました" ] || fail "notification: $summary"
[[ "$body" =~ ^[0-9]+\.[0-9]{2}℃（上限\ 10\.00℃）\ /\ ポート\ COM1$ ]] || fail "body: $body"
[ "$urgency" = 2 ] || fail "urgency $urgency"

# The icon: red pixels in the tray's strip at the foot of the screen.
import -window root "$work/screen.png"
red=$(convert "$work/screen.png" -crop 120x24+904+744 +repage -fill black +opaque '#FF0000' \
      -fill white -opaque '#FF0000' -format '%[fx:int(mean*w*h)]' info:)
[ "$red" -ge 60 ] || fail "no red icon in the tray ($red red pixels)"
if [ -n "$shots" ]; then
  convert "$work/screen.png" -crop 120x24+904+744 +repage -filter point -resize 400% "$shots/tray-icon.png"
fi

# Keep measuring (Alt+K in the dialog): closing the window hides it to the
# tray and the run goes on; a click on the icon brings it back.
open_dialog || fail "no alarm dialog the second time"
sleep 0.5
xdotool key alt+k
sleep 0.5  # a mnemonic clicks its box a moment later
xdotool key Return
await grep -q "^keep_measuring=true$" "$XDG_CONFIG_HOME/thermometer/thermometer.ini" ||
  fail "keep measuring was not saved: $(cat "$XDG_CONFIG_HOME/thermometer/thermometer.ini")"
xdotool windowactivate --sync "$window"
xdotool key alt+F4
hidden() { ! xdotool search --onlyvisible --name "デジタル温度計"; }
await hidden || fail "the window was not hidden"
kill -0 "$program" 2>/dev/null || fail "closing the window ended the program"
xdotool mousemove 1016 756 click 1
await xdotool search --onlyvisible --name "デジタル温度計" || fail "a click on the icon did not bring the window back"
kill -TERM "$program"
for _ in $(seq 40); do kill -0 "$program" 2>/dev/null || break; sleep 0.25; done
kill -0 "$program" 2>/dev/null && fail "SIGTERM did not end the program"
status=0
wait "$program" || status=$?
[ "$status" = 0 ] || fail "the program ended with status $status"
echo "tray_trial: one notification ($summary: $body), and the red icon in the tray ($red pixels)"
