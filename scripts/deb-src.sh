# Sourced by the scripts that build from Debian's own source packages into
# the per-machine cache.
# Debian's source needs a deb-src entry; make one from the configured sources
# of this machine's own suite where none exists.
ensure_deb_src() {
  if grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return
  fi
  local codename
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  local list=/etc/apt/sources.list.d/thermometer-deb-src
  if [ -f /etc/apt/sources.list ] && grep -qE "^deb .* $codename[ -]" /etc/apt/sources.list; then
    grep -E "^deb .* $codename([ -]|$)" /etc/apt/sources.list | sed 's/^deb /deb-src /' >"$list.list"
  else
    # deb822 stanzas whose suites name this release, with deb-src for deb.
    local stanzas
    stanzas=$(for file in /etc/apt/sources.list.d/*.sources; do
      awk -v RS= -v ORS='\n\n' -v codename="$codename" \
        '$0 ~ "Suites:[^\n]*" codename && $0 ~ /Types:[^\n]*deb/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' \
        "$file"
    done)
    printf '%s\n' "$stanzas" >"$list.sources"
  fi
  echo "deb-src: added source entries in $list.*" >&2
  apt-get update -q >&2
}

# Fills the missing cache entry $prefix from a seed: an archive of an entry
# made on another machine of this kind, found as SEEDS/CACHE_KIND/KEY.tar.xz
# (SEEDS is $THERMO_SEED, or the build-cache folder shared beside the clone).
# It is unpacked in a scratch folder of the cache, checked against this
# build's description and moved into place whole. Anything else says in one
# line why, and returns 1 so that the caller builds from source.
# Usage: seed_entry NAME CACHE_KIND KEY DESCRIPTION MARKER   (under the lock)
seed_entry() {
  local name=$1 kind=$2 key=$3 description=$4 marker=$5
  local seeds=${THERMO_SEED:-$(dirname "$PWD")/shared/build-cache}
  local archive=$seeds/$kind/$key.tar.xz
  if [ ! -f "$archive" ]; then
    echo "$name: no seed $archive; building from source" >&2
    return 1
  fi
  local unpacked reason=
  unpacked=$(mktemp -d "$root/.seed-XXXXXX")
  if ! tar -xJf "$archive" -C "$unpacked" --no-same-owner 2>"$unpacked.err"; then
    reason="it does not unpack: $(tail -n1 "$unpacked.err")"
  elif [ ! -f "$unpacked/$key/thermometer-cache-key.txt" ]; then
    reason="it holds no $key/thermometer-cache-key.txt"
  elif [ "$(cat "$unpacked/$key/thermometer-cache-key.txt")" != "$description" ]; then
    reason="its key file describes another build"
  elif [ ! -f "$unpacked/$key/$marker" ]; then
    reason="it lacks $marker"
  fi
  rm -f "$unpacked.err"
  if [ -n "$reason" ]; then
    rm -rf "$unpacked"
    echo "$name: the seed $archive is not used, $reason; building from source" >&2
    return 1
  fi
  mv -T "$unpacked/$key" "$prefix"
  rm -rf "$unpacked"
  echo "$name: seeded $prefix from $archive" >&2
}

# The cache entry of a build: sets $root and $prefix, takes the cache's lock
# for the rest of the script and, when the entry is whole already (it holds
# MARKER) or a seed fills it, prints it and ends the script.
# Usage: cache_entry NAME CACHE_KIND SOURCE_VERSION DESCRIPTION MARKER
cache_entry() {
  local name=$1 kind=$2 version=$3 description=$4 marker=$5
  local key
  key="$version-$(printf '%s' "$description" | sha256sum | cut -c1-16)"
  key=${key//[^A-Za-z0-9.+_-]/_}
  root=${THERMO_CACHE:-/var/cache/thermometer}/$kind
  prefix=$root/$key
  mkdir -p "$root"
  exec 9>"$root/.lock"
  flock 9
  if [ -f "$prefix/$marker" ]; then
    echo "$name: reusing $prefix" >&2
    echo "$prefix"
    exit 0
  fi
  if seed_entry "$name" "$kind" "$key" "$description" "$marker"; then
    echo "$prefix"
    exit 0
  fi
}

# Debian's source of PACKAGE at VERSION, unpacked with Debian's patches in a
# scratch folder of the cache that goes at exit: sets $scratch and $src.
# Usage: fetch_source NAME PACKAGE VERSION [WHY_IT_MUST_BE_THAT_VERSION]
fetch_source() {
  local name=$1 package=$2 version=$3 why=${4:-}
  scratch=$(mktemp -d "$root/.build-XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
  ensure_deb_src
  (cd "$scratch" && apt-get source -q --only-source "$package=$version" >&2) || {
    echo "$name: Debian's $package $version source is not available${why:+; $why}" >&2
    exit 1
  }
  src=$(find "$scratch" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n1)
}
