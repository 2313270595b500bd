#!/usr/bin/env bash
# Writes the list of options and the SETTINGS FILE section of
# docs/man/thermometer-cli.1 from the program's own option table
# (src/cli/option_table.cpp), between the page's marker comments; the prose
# around them is the page's own. tests/scripts/manuals_test.sh fails while
# the page and the program differ.
# Usage: scripts/update-manual.sh [THERMOMETER_CLI]   (default: build/src/cli/thermometer-cli)
set -euo pipefail
cd "$(dirname "$0")/.."
cli=${1:-${BUILD_DIR:-build}/src/cli/thermometer-cli}
page=docs/man/thermometer-cli.1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cli" --help-manual >"$work/list"
awk -v list="$work/list" '
  /^\.\\" BEGIN OPTION TABLE/ { print; while ((getline line < list) > 0) print line; skip = 1; next }
  /^\.\\" END OPTION TABLE/ { skip = 0 }
  !skip { print }' "$page" >"$work/page"
grep -q '^\.\\" END OPTION TABLE' "$work/page" || { echo "update-manual: $page has no marker comments" >&2; exit 1; }
cp "$work/page" "$page"
echo "update-manual: $page has the list of $("$cli" --help-manual | grep -c '^\.TP') entries"
