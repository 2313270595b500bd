#!/usr/bin/env bash
# Runs a command (usually ctest on the Windows build) in a private mount
# namespace whose /dev holds no serial device, with one Wine server and a
# private Wine prefix for all of it.
# Usage: scripts/wine-isolated.sh [--keep-display] PREFIX_DIR COMMAND [ARG ...]
#   --keep-display  let Wine use $DISPLAY (an Xvfb, say) for real windows;
#                   without it, Wine's desktop starts without a display.
set -euo pipefail

if [ -z "${THERMO_WINE_NAMESPACE:-}" ]; then
  if [ "$(id -u)" -eq 0 ]; then
    exec env THERMO_WINE_NAMESPACE=1 unshare --mount --propagation private "$0" "$@"
  fi
  exec env THERMO_WINE_NAMESPACE=1 unshare --mount --map-root-user --propagation private "$0" "$@"
fi

keep_display=no
if [ "${1:-}" = --keep-display ]; then
  keep_display=yes
  shift
fi
prefix=$(realpath -m "$1")
shift

# A /dev with only what Wine needs; the host's /dev stays reachable only until
# the chosen nodes are bound in.
host=$(mktemp -d)
mount --bind /dev "$host"
mount -t tmpfs -o mode=755,nosuid tmpfs /dev
for node in null zero full random urandom tty; do
  touch "/dev/$node"
  mount --bind "$host/$node" "/dev/$node"
done
mkdir /dev/shm /dev/pts
mount --bind "$host/shm" /dev/shm
# Pseudo-terminals of our own: a private instance, so only the ones made here.
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts /dev/pts
ln -s pts/ptmx /dev/ptmx
ln -s /proc/self/fd /dev/fd
ln -s /proc/self/fd/0 /dev/stdin
ln -s /proc/self/fd/1 /dev/stdout
ln -s /proc/self/fd/2 /dev/stderr
umount "$host"
rmdir "$host"

if compgen -G '/dev/tty[A-Za-z]*' >/dev/null; then
  echo "wine-isolated: a serial device is still visible" >&2
  exit 1
fi

export WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset WAYLAND_DISPLAY
if [ "$keep_display" = no ]; then
  unset DISPLAY
fi
mkdir -p "$WINEPREFIX"
wineserver --persistent >"$WINEPREFIX/wineserver.log" 2>&1
trap 'wineserver --kill || true' EXIT
# A plain boot: with --init, Wine 8 starts a second service manager beside the
# first, and each answers every other call (a service just made is not found).
wine wineboot >/dev/null 2>&1 || true

# Wine stops its own services about a second after the last Windows program
# ends, and a program that starts while they stop waits ten seconds for them.
# One program that reads a pipe nobody writes to, for the whole run, keeps
# them up; it ends with the server.
keeper=$(mktemp -u "$WINEPREFIX/keeper.XXXXXX")
mkfifo "$keeper"
wine cmd /c "set /p keep=" <"$keeper" >/dev/null 2>&1 &
exec 9>"$keeper"
rm "$keeper"

status=0
"$@" 9>&- || status=$?

# Wine links COM ports to the serial devices it finds; none may be there.
if find "$WINEPREFIX/dosdevices" -maxdepth 1 -lname '*/dev/tty*' ! -lname '/dev/pts/*' | grep .; then
  echo "wine-isolated: Wine linked a COM port to a serial device" >&2
  status=1
fi
exit $status
