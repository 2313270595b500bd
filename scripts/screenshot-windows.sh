#!/usr/bin/env bash
# Takes the screenshots of the Windows program under Wine, as a Japanese
# Windows shows it: the installer's first page (docs/installer-windows.png),
# the demo measuring (docs/window-windows.png), its history
# window after three minutes of readings (docs/history-windows.png), and the
# real program's failed start on COM1, where no COM port exists (printed
# path).
# Needs the Windows build and its packages (scripts/test-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh openbox xdotool imagemagick >&2
cross=${WINDOWS_BUILD_DIR:-build-windows}
if [ "${1:-}" != --inside ]; then
  exec scripts/wine-desktop.sh "$cross/wineprefix-desktop" "$0" --inside
fi

openbox >/dev/null 2>&1 &
window_manager=$!
trap 'kill $window_manager 2>/dev/null || true' EXIT
find_window() {
  for _ in $(seq 80); do
    id=$(xdotool search --name "$1" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.25
  done
  echo "screenshot-windows: no window '$1'" >&2
  exit 1
}
# A window with the frame and title bar the window manager gives it.
grab() {
  import -frame -window "$1" "$2"
}
# Keys go to the focused window, as a person's would.
press() {
  xdotool windowactivate --sync "$1"
  xdotool key "$2"
}

run() {
  (cd "$cross/src/ui" && "$OLDPWD/scripts/wine-run.sh" "./$1") &
}

# The installer: the language is asked first (Japanese, from the system's
# language), then comes its first page.
scripts/wine-run.sh "$(ls dist/thermometer-*-setup-x86_64.exe)" &
installer=$!
language=$(find_window "Installer Language")
press "$language" Return
welcome=$(find_window "デジタル温度計")
sleep 1
grab "$welcome" docs/installer-windows.png
press "$welcome" Escape
sleep 0.5
xdotool key Return  # yes, leave the installer
wait $installer || true
run thermometer-demo.exe
program=$!
demo=$(find_window "デジタル温度計")
press "$demo" space
sleep 3.5
grab "$demo" docs/window-windows.png
# A few minutes of readings, then the history window from the context menu.
sleep "${HISTORY_SECONDS:-180}"
press "$demo" shift+F10
sleep 0.5
xdotool key h
history=$(find_window "温度の履歴")
sleep 1.5
grab "$history" docs/history-windows.png
press "$history" Escape
press "$demo" alt+F4
wait $program || true

run thermometer.exe
program=$!
real=$(find_window "デジタル温度計")
press "$real" space
box=$(find_window "^thermometer")
sleep 1
grab "$box" "${FAILURE_SHOT:-/tmp/windows-com1-failure.png}"
echo "failure box: ${FAILURE_SHOT:-/tmp/windows-com1-failure.png}"
press "$box" Return
sleep 0.5
press "$real" alt+F4
wait $program || true
