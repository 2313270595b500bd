#!/usr/bin/env bash
# The window and the demo, started where there is no display: each says so
# in one line on standard error, pointing to the command-line demo, and
# exits 1 (Qt alone would abort). A platform chosen (offscreen) still starts.
# Usage: no_display_test.sh THERMOMETER THERMOMETER_DEMO
set -uo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for program in "$@"; do
  name=$(basename "$program")
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_DATA_HOME="$work" XDG_CONFIG_HOME="$work" \
    "$program" >"$work/out" 2>"$work/err"
  status=$?
  expected="$name: the window needs a display (neither DISPLAY nor WAYLAND_DISPLAY is set); without one, try thermometer-cli --demo"
  if [ "$status" != 1 ] || [ "$(cat "$work/err")" != "$expected" ] || [ -s "$work/out" ]; then
    echo "no-display: $name exited $status, saying:" >&2
    cat "$work/err" >&2
    failed=1
  fi
  # Offscreen is a platform of its own: the window starts (and is ended here).
  env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME="$work" XDG_CONFIG_HOME="$work" XDG_RUNTIME_DIR="$work" \
    timeout 3 "$program" -platform offscreen >/dev/null 2>"$work/err"
  status=$?
  if [ "$status" != 124 ]; then
    echo "no-display: $name -platform offscreen did not start (exit $status):" >&2
    cat "$work/err" >&2
    failed=1
  fi
done
[ "$failed" = 0 ] && echo "no-display: $* each say in a line that they need a display"
exit "$failed"
