# Sourced by the scripts that build from Debian's own source packages.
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
