#!/usr/bin/env bash
# Start-up of the window's program against a bare Qt window, as a new user
# has it (no settings, no readings yet): the time until the window maps and
# the most memory held, medians of RUNS runs each, on a fresh Xvfb without a
# window manager, with a session bus as every desktop has (Qt's accessibility
# bridge looks for it as soon as a widget has text).
# Usage: bench/startup/startup.sh [BUILD-DIR] [RUNS] [PROGRAM]
# (PROGRAM: by default the window's program of BUILD-DIR)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
runs=${2:-12}
subject=${3:-$build/src/ui/thermometer}
if [ "${STARTUP_BUS:-}" != 1 ]; then
  exec env STARTUP_BUS=1 dbus-run-session -- bash "$0" "$build" "$runs" "$subject"
fi
work=$(mktemp -d)
cleanup() {
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
exec 3>&-
trap cleanup EXIT
for _ in $(seq 40); do [ -s "$work/display" ] && break; sleep 0.25; done
export DISPLAY=:$(head -1 "$work/display")
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache

measure() {
  local name=$1
  shift
  rm -rf "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
  local result
  # Each run starts as the first did: no settings and no store.
  result=$("$build/bench/map_time" "$runs" bash -c 'rm -rf "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"; exec "$@"' \
             -- "$@" | tail -1)
  echo "$name: $result" >&2
  echo "$result"
}
# Once, unmeasured: the files it reads come into the page cache.
"$build/bench/map_time" 1 "$subject" >/dev/null
bare=$(measure "bare Qt window" "$build/bench/bare_window")
text=$(measure "bare Qt window with a line of text" "$build/bench/bare_window" --text)
program=$(measure "$(basename "$subject")" "$subject")
ratio() {
  read -r _ bare_ms _ bare_mb _ <<<"$1"
  read -r _ program_ms _ program_mb _ <<<"$program"
  awk -v bt="$bare_ms" -v pt="$program_ms" -v bm="$bare_mb" -v pm="$program_mb" -v name="$2" \
    'BEGIN { printf "against %s: time %.2f x, memory %.2f x\n", name, pt / bt, pm / bm }'
}
ratio "$bare" "the bare window"
ratio "$text" "the bare window with text"
