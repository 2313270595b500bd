#!/usr/bin/env bash
# The manual pages match the program: thermometer-cli.1 describes exactly the
# options that `thermometer-cli --help` prints, its list of them is the one
# `thermometer-cli --help-manual` makes, and every page renders with
# every warning of groff (which man runs) silent.
# Usage: manuals_test.sh THERMOMETER_CLI MAN_FOLDER
set -euo pipefail
cli=$1 pages=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The long options --help lists (Qt's own --help-all aside).
"$cli" --help | grep -oE '^ +(-[a-zA-Z], )?--[a-z][a-z-]*' | grep -oE -- '--[a-z-]+' |
  grep -vx -- '--help-all' | sort -u >"$work/help"
# The options the page's OPTIONS section gives an entry of its own: the line
# after each .TP.
awk '/^\.SH OPTIONS/ { on = 1; next } /^\.SH/ { on = 0 } on && /^\.TP/ { getline; print }' \
  "$pages/thermometer-cli.1" | grep -oE '\\-\\-[a-z][a-z\\-]*' | sed 's/\\//g' | sort -u >"$work/page"
[ -s "$work/help" ] || { echo "manuals: --help printed no options" >&2; exit 1; }
if ! diff -u "$work/help" "$work/page" >"$work/diff"; then
  echo "manuals: thermometer-cli --help (-) and thermometer-cli.1 (+) name different options:" >&2
  cat "$work/diff" >&2
  exit 1
fi
echo "manuals: thermometer-cli.1 has an entry for each of the $(wc -l <"$work/help") options of --help"
# The list of options and the settings file's keys between the page's
# marker comments is what the program's own table makes.
awk '/^\.\\" BEGIN OPTION TABLE/ { on = 1; next } /^\.\\" END OPTION TABLE/ { on = 0 } on' \
  "$pages/thermometer-cli.1" >"$work/listed"
"$cli" --help-manual >"$work/made"
[ -s "$work/listed" ] || { echo "manuals: thermometer-cli.1 has no list between its marker comments" >&2; exit 1; }
if ! diff -u "$work/made" "$work/listed" >"$work/diff"; then
  echo "manuals: thermometer-cli.1's list differs from thermometer-cli --help-manual (-); run scripts/update-manual.sh:" >&2
  cat "$work/diff" >&2
  exit 1
fi
echo "manuals: thermometer-cli.1's list of options and keys is the program's own"

failed=0
for page in "$pages"/*.1; do
  groff -k -man -Tutf8 -ww -z "$page" 2>"$work/warnings"
  if [ -s "$work/warnings" ]; then
    echo "manuals: $(basename "$page") renders with warnings:" >&2
    cat "$work/warnings" >&2
    failed=1
  fi
done
[ "$failed" = 0 ] && echo "manuals: every page renders without a warning"
exit "$failed"
