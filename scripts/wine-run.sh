#!/usr/bin/env bash
# Runs a Windows program under Wine, only inside the isolated /dev that
# scripts/wine-isolated.sh makes: Wine links COM ports to any serial device it
# can see, and the machine's own serial devices must never be opened.
set -euo pipefail
if compgen -G '/dev/ttyS*' >/dev/null || compgen -G '/dev/ttyUSB*' >/dev/null || compgen -G '/dev/ttyACM*' >/dev/null; then
  echo "wine-run: serial devices are visible here; run through scripts/wine-isolated.sh" >&2
  exit 125
fi
: "${WINEPREFIX:?wine-run: WINEPREFIX is not set; run through scripts/wine-isolated.sh}"
# Wine passes no QT_* variable on to Windows programs, but passes WINEQT_* on
# as QT_*. Offscreen on Windows sees only the fonts in QT_QPA_FONTDIR.
if [ -n "${QT_QPA_PLATFORM:-}" ]; then
  export WINEQT_QPA_PLATFORM=$QT_QPA_PLATFORM
fi
export WINEQT_QPA_FONTDIR=${WINEQT_QPA_FONTDIR:-Z:/usr/share/fonts/opentype/ipafont-gothic}
exec wine "$@"
