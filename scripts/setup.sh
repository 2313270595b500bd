#!/usr/bin/env bash
# Installs the Debian packages the build needs, where they are missing.
# Usage: scripts/setup.sh [extra package ...]
set -euo pipefail

packages=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-qpa-plugins fonts-ipafont-gothic
          dpkg-dev qt6-l10n-tools qt6-tools-dev libsqlite3-dev libgtest-dev libgmock-dev libbenchmark-dev dbus-daemon libxcb1-dev
          libmosquitto-dev mosquitto mosquitto-clients openssl libmicrohttpd-dev libgnutls28-dev "$@")
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "Run as root (or with sudo) to install them." >&2
    exit 1
  fi
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
