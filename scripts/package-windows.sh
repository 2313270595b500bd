#!/usr/bin/env bash
# Makes the two downloads for Windows users from the Windows build
# (scripts/test-windows.sh): dist/thermometer-<version>-windows-x86_64.zip,
# the window, the demo and the command-line program as single stripped
# executables with a short text in Japanese and English, the README and the
# pages of docs/, and
# dist/thermometer-<version>-setup-x86_64.exe, the installer made with NSIS
# from packaging/windows/installer.nsi.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh nsis >&2
cross=${WINDOWS_BUILD_DIR:-build-windows}
version=$(sed -n 's/^project(thermometer VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=thermometer-$version-windows-x86_64
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$name"
for program in src/ui/thermometer src/ui/thermometer-demo src/cli/thermometer-cli; do
  x86_64-w64-mingw32-strip -o "$stage/$name/$(basename "$program").exe" "$cross/$program.exe"
done
cp packaging/windows/README.txt "$stage/$name/"
cmake --install "$cross" --component docs --prefix "$stage/$name" >/dev/null
mkdir -p dist
rm -f "dist/$name.zip"
(cd "$stage" && cmake -E tar cf "$OLDPWD/dist/$name.zip" --format=zip "$name")
ls -l "dist/$name.zip"

setup=dist/thermometer-$version-setup-x86_64.exe
makensis -V2 -DVERSION="$version" -DPROGRAMS="$stage/$name" -DRES="$PWD/res" -DOUTFILE="$PWD/$setup" \
  packaging/windows/installer.nsi
ls -l "$setup"
