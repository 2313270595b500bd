#!/usr/bin/env bash
# The cross builds' cache filled from a seed archive: a good seed is used
# whole; another key, a damaged archive, a key file of another build or an
# entry without its marker each fall back to the build, saying why, and leave
# nothing half made in the cache.
# Usage: seed_cache_test.sh SCRIPTS_DIR
set -euo pipefail
scripts=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "seed_cache_test: $*" >&2; exit 1; }

# A stand-in for a build script: the same cache calls, and a "build" that
# leaves a marker saying it was built.
cat >"$work/build.sh" <<SCRIPT
set -euo pipefail
. "$scripts/deb-src.sh"
description='made-up source 1.0
switches: -O2'
cache_entry made-up made-up-kind 1.0 "\$description" lib/libmade.a
mkdir -p "\$prefix/lib"
echo built >"\$prefix/lib/libmade.a"
printf '%s\\n' "\$description" >"\$prefix/thermometer-cache-key.txt"
echo "\$prefix"
SCRIPT
key="1.0-$(printf '%s' $'made-up source 1.0\nswitches: -O2' | sha256sum | cut -c1-16)"

# make_seed ARCHIVE_KEY KEY_FILE_TEXT [no-marker]
make_seed() {
  rm -rf "$work/seeds" "$work/entry"
  mkdir -p "$work/seeds/made-up-kind" "$work/entry/$key/lib"
  printf '%s\n' "$2" >"$work/entry/$key/thermometer-cache-key.txt"
  [ "${3:-}" = no-marker ] || echo seeded >"$work/entry/$key/lib/libmade.a"
  tar -cJf "$work/seeds/made-up-kind/$1.tar.xz" -C "$work/entry" "$key"
}
# run CASE: runs the stand-in on an empty cache; sets $out, $err and $made.
run() {
  rm -rf "$work/cache"
  out=$(cd "$work" && THERMO_CACHE="$work/cache" THERMO_SEED="$work/seeds" bash build.sh 2>"$work/err") ||
    fail "$1: the script failed: $(cat "$work/err")"
  err=$(cat "$work/err")
  [ "$out" = "$work/cache/made-up-kind/$key" ] || fail "$1: printed '$out'"
  made=$(cat "$out/lib/libmade.a")
  if ls -A "$work/cache/made-up-kind" | grep -q '^\.seed'; then fail "$1: a scratch folder was left"; fi
}
description=$'made-up source 1.0\nswitches: -O2'

make_seed "$key" "$description"
run "a good seed"
[ "$made" = seeded ] || fail "a good seed was not used: $err"
[[ "$err" == *"made-up: seeded $work/cache/made-up-kind/$key from "* ]] || fail "a good seed: said '$err'"
again=$(cd "$work" && THERMO_CACHE="$work/cache" THERMO_SEED="$work/seeds" bash build.sh 2>&1 >/dev/null)
[[ "$again" == *"reusing"* ]] || fail "the seeded entry is not reused: $again"

# case ARCHIVE_KEY KEY_FILE_TEXT MARKER WHAT_IT_SAYS
while IFS='|' read -r name archive_key key_text marker said; do
  make_seed "${archive_key:-$key}" "${key_text:-$description}" "$marker"
  if [ "$name" = truncated ]; then
    archive=$work/seeds/made-up-kind/$key.tar.xz
    head -c $(( $(stat -c %s "$archive") / 2 )) "$archive" >"$archive.half" && mv "$archive.half" "$archive"
  fi
  run "$name"
  [ "$made" = built ] || fail "$name: the seed was used"
  [ "$(printf '%s\n' "$err" | wc -l)" = 1 ] || fail "$name: said more than one line: $err"
  [[ "$err" == *"$said"*"; building from source" ]] || fail "$name: said '$err', not '$said'"
done <<'CASES'
another key|0.9-0123456789abcdef|||no seed
truncated||||does not unpack
another build||made-up source 1.0||describes another build
no marker|||no-marker|lacks lib/libmade.a
CASES

rm -rf "$work/seeds"
run "no seed folder"
[ "$made" = built ] || fail "built nothing without seeds"
[[ "$err" == *"no seed"*"; building from source" ]] || fail "no seed folder: said '$err'"
echo "seed_cache_test: all cases hold"
