#!/usr/bin/env bash
# Fails when a text of the sources has no translation in the .ts file, or
# the file holds one that is unfinished or no longer in the program: lupdate
# reads the sources into a copy of the .ts file and marks them.
# Usage: translations_complete.sh LUPDATE TS_FILE SOURCE_DIR
set -euo pipefail
lupdate=$1 ts=$2 sources=$3
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp "$ts" "$copy/check.ts"
"$lupdate" -locations none "$sources" -ts "$copy/check.ts" >"$copy/lupdate.log" 2>&1 || {
  cat "$copy/lupdate.log" >&2
  exit 1
}
if ! cmp -s "$ts" "$copy/check.ts"; then
  echo "translations: $ts is not what the sources hold now; run lupdate and translate:" >&2
  diff -u "$ts" "$copy/check.ts" >&2 || true
  exit 1
fi
if grep -n -E 'type="(unfinished|vanished|obsolete)"' "$ts" >&2; then
  echo "translations: the entries above are unfinished or no longer used" >&2
  exit 1
fi
echo "translations: every text of $sources has its translation in $(basename "$ts"), and nothing else is there"
