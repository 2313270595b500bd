#!/usr/bin/env bash
# Renders the program's icons from res/icons/thermometer.svg: the PNGs the
# Linux desktop takes (res/icons/thermometer-<size>.png) and the Windows icon
# with the sizes Explorer and the taskbar use (res/thermometer.ico: 16, 24,
# 32 and 48 px as bitmaps, 256 px as PNG). The results are kept in the
# repository; run this after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh librsvg2-bin icoutils >&2
svg=res/icons/thermometer.svg
for size in 16 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" "$svg" -o "res/icons/thermometer-$size.png"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rsvg-convert -w 24 -h 24 "$svg" -o "$work/thermometer-24.png"
icotool --create --output=res/thermometer.ico \
  res/icons/thermometer-16.png "$work/thermometer-24.png" res/icons/thermometer-32.png \
  res/icons/thermometer-48.png --raw=res/icons/thermometer-256.png
icotool --list res/thermometer.ico
