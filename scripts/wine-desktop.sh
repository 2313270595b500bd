#!/usr/bin/env bash
# Runs a command in the isolated Wine of scripts/wine-isolated.sh on a
# private Xvfb display, as a Japanese Windows: a locale made here with
# localedef (nothing on the system changes) gives Wine code page 932.
# Usage: scripts/wine-desktop.sh PREFIX_DIR COMMAND [ARG ...]
# The display's number is in $THERMO_XVFB_DISPLAY (default :37).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh xvfb locales openbox >&2

locales=$(mktemp -d)
display=${THERMO_XVFB_DISPLAY:-:37}
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
wm=
trap 'kill $wm $xvfb 2>/dev/null || true; rm -rf "$locales"' EXIT
localedef -i ja_JP -f UTF-8 "$locales/ja_JP.UTF-8" 2>/dev/null || true
[ -d "$locales/ja_JP.UTF-8" ] || { echo "wine-desktop: localedef made no Japanese locale" >&2; exit 1; }
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.1
done
# A window manager, as a desktop has one: without it Wine waits two seconds
# for each window it hides to be marked withdrawn, which only a window
# manager does.
DISPLAY=$display openbox >/dev/null 2>&1 &
wm=$!

DISPLAY=$display LOCPATH=$locales LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 \
  scripts/wine-isolated.sh --keep-display "$@"
