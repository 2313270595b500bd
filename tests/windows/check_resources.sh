#!/usr/bin/env bash
# Checks that a Windows program carries its resources, with the MinGW tools:
# its subsystem (a GUI or a console program), the icon in five sizes, the
# version details with the project's version, and the manifest (asInvoker,
# Windows 10 and 11, per-monitor DPI awareness v2).
# Usage: check_resources.sh PROGRAM.exe gui|console VERSION
set -euo pipefail
program=$1 kind=$2 version=$3
fail() { echo "check_resources: $(basename "$program"): $*" >&2; exit 1; }
headers=$(x86_64-w64-mingw32-objdump -p "$program")

case $kind in
  gui) grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || fail "not a GUI program" ;;
  console) grep -q 'Subsystem.*(Windows CUI)' <<<"$headers" || fail "not a console program" ;;
esac

# The resource directory: the number of entries under each type.
resources=$(sed -n '/The .rsrc Resource Directory/,/^ String table/p' <<<"$headers")
entries() {
  awk -v type="$1" '
    /^0[0-9a-f]+   Entry: ID: / { current = $4; sub(",", "", current) }
    /Name Table:/ && current == type { for (i = 1; i <= NF; i++) if ($i == "IDs:") ids = $(i + 1);
                                       for (i = 1; i <= NF; i++) if ($i == "Names:") names = $(i + 1);
                                       print ids + names; exit }' <<<"$resources"
}
[ "$(entries 0x000003)" = 5 ] || fail "the icon has $(entries 0x000003) images, not 5 (16, 24, 32, 48, 256 px)"
grep -q 'MAINICON' <<<"$resources" || fail "no MAINICON icon group"
[ "$(entries 0x000010)" = 1 ] || fail "no version resource"
[ "$(entries 0x000018)" = 1 ] || fail "no manifest"

# The version details are UTF-16 strings.
details=$(x86_64-w64-mingw32-strings -el "$program")
for text in "FileVersion" "$version" "ProductName" "Digital thermometer" "LegalCopyright" \
    "Copyright (C) 2026 The thermometer developers" "$(basename "$program")"; do
  grep -qxF "$text" <<<"$details" || fail "the version details lack '$text'"
done

# The manifest is stored as its XML text.
for text in 'level="asInvoker"' '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}' '>PerMonitorV2<'; do
  grep -qaF "$text" "$program" || fail "the manifest lacks $text"
done
echo "check_resources: $(basename "$program"): $kind program with icon, version $version and manifest"
