# The desktop a trial drives, sourced by it after it has started its own
# session bus: a folder of its own, Xvfb with a window manager (DISPLAY set)
# and the fake notification service logging to $work/notifications.log.
# Gives work, pids (stopped on exit), fail MESSAGE (with a screenshot in
# /tmp/$trial-failed.png) and await COMMAND... (up to 20 s).
# Set trial to the trial's name and fake to the fake service first.

# In a sanitizer run: Debian's libxkbcommon-x11 gives strndup a bounded name
# without its terminator, which strict string checks take for an overflow.
if [ -n "${ASAN_OPTIONS:-}" ]; then
  export ASAN_OPTIONS=$ASAN_OPTIONS:strict_string_checks=0
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "$trial: $*" >&2
  import -window root "$work/failed.png" 2>/dev/null && cp "$work/failed.png" "/tmp/$trial-failed.png" || true
  exit 1
}
await() {
  for _ in $(seq 80); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.25
  done
  return 1
}

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
exec 3>&-
await test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=:$(head -1 "$work/display")
openbox >/dev/null 2>&1 &
pids+=($!)
"$fake" "$work/notifications.log" &
pids+=($!)
await dbus-send --session --print-reply --dest=org.freedesktop.Notifications /org/freedesktop/Notifications \
  org.freedesktop.Notifications.GetCapabilities || fail "the notification service did not start"
