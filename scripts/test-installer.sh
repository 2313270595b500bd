#!/usr/bin/env bash
# The Windows installer under Wine, as an administrator deploying it would use
# it: install silently for the current user into a fresh private prefix,
# check the files, the Start-menu shortcuts and the Uninstall key, run the
# installed command-line program, install again over it, uninstall silently
# and check that nothing is left; then once more with the Windows service
# chosen, which the uninstaller removes with the rest. Runs inside scripts/wine-isolated.sh (the
# isolated /dev), which test-windows.sh gives it.
# Usage: scripts/wine-isolated.sh PREFIX scripts/test-installer.sh dist/thermometer-<v>-setup-x86_64.exe
set -euo pipefail
cd "$(dirname "$0")/.."
setup=$(realpath "$1")
fail() { echo "test-installer: $*" >&2; exit 1; }
# A Windows path of the prefix as a Unix one.
unix_path() { winepath -u "$(wine cmd /c echo "$1" 2>/dev/null | tr -d '\r')" 2>/dev/null; }
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\DigitalThermometer'

install_dir="$(unix_path '%LOCALAPPDATA%')/Programs/DigitalThermometer"
menu_dir="$(unix_path '%APPDATA%')/Microsoft/Windows/Start Menu/Programs/デジタル温度計"

# NSIS installers and uninstallers may hand over to a copy of themselves and
# return at once: wait for what they do to show.
await() {
  for _ in $(seq 120); do
    eval "$1" && return 0
    sleep 0.5
  done
  fail "waited in vain for: $1"
}

for round in first again; do
  scripts/wine-run.sh "$setup" /S || fail "the $round silent install failed"
  await '[ -e "$install_dir/uninstall.exe" ]'
done
for file in thermometer.exe thermometer-demo.exe thermometer-cli.exe README.txt README.md NEWS.md \
  docs/getting-started.md docs/window.png docs/examples/thermometer.rules.yml uninstall.exe; do
  [ -f "$install_dir/$file" ] || fail "$file is not installed"
done
for link in "デジタル温度計.lnk" "デジタル温度計 (デモ).lnk"; do
  [ -f "$menu_dir/$link" ] || fail "no Start-menu shortcut $link"
done
entries=$(wine reg query "$key" 2>/dev/null | tr -d '\r')
for value in DisplayName DisplayVersion Publisher DisplayIcon UninstallString QuietUninstallString EstimatedSize; do
  grep -q "^ *$value " <<<"$entries" || fail "the Uninstall key has no $value"
done
grep -q "DisplayVersion *REG_SZ *1\." <<<"$entries" || fail "the Uninstall key names no version"
service_key='HKLM\System\CurrentControlSet\Services\thermometer-COM1'
if wine reg query "$service_key" >/dev/null 2>&1; then fail "a service was installed unasked"; fi

reading=$(THERMO_DEMO_SCRIPT=21.50 scripts/wine-run.sh "$install_dir/thermometer-cli.exe" --demo --count 1 | tr -d '\r')
[ "$reading" = "21.50 °C" ] || fail "the installed thermometer-cli said '$reading'"
echo "test-installer: installed silently (twice), with shortcuts and the Uninstall key; the installed CLI reads"

# As the program's option to start at login leaves it.
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
wine reg add "$run_key" /v thermometer /t REG_SZ /d thermometer.exe /f >/dev/null 2>&1 ||
  fail "could not set the login entry"
scripts/wine-run.sh "$install_dir/uninstall.exe" /S || fail "the silent uninstall failed"
await '[ ! -e "$install_dir" ]'
[ ! -e "$menu_dir" ] || fail "the Start-menu folder is left"
if wine reg query "$key" >/dev/null 2>&1; then fail "the Uninstall key is left"; fi
if wine reg query 'HKCU\Software\DigitalThermometer' >/dev/null 2>&1; then fail "the program's key is left"; fi
if wine reg query "$run_key" /v thermometer >/dev/null 2>&1; then fail "the login entry is left"; fi
echo "test-installer: the silent uninstall left nothing behind"

# The service chosen (silently, for COM1): installed with administrator
# rights beside the per-user install, started (it finds no COM1 here, says
# so in its log and stops, to be started again by the system), its own copy
# of the program where the service may read it; the uninstaller removes it
# too.
scripts/wine-run.sh "$setup" /S /SERVICEPORT=COM1 || fail "the silent install with the service failed"
await 'wine reg query "$service_key" >/dev/null 2>&1'
service_log="$(unix_path '%ProgramData%')/thermometer/thermometer-COM1.log"
await 'tr -d "\r" <"$service_log" 2>/dev/null | grep -q "the service thermometer-COM1 starts: --as-service COM1$"'
[ -e "$install_dir/thermometer-cli.exe" ] || fail "the programs are not installed beside the service"
service_copy="$(unix_path '%ProgramFiles%')/DigitalThermometer/service/thermometer-cli.exe"
[ -f "$service_copy" ] || fail "the service has no copy of the program in Program Files"
scripts/wine-run.sh "$install_dir/uninstall.exe" /S || fail "the silent uninstall of the service failed"
await '[ ! -e "$install_dir" ]'
await '! wine reg query "$service_key" >/dev/null 2>&1'
if wine sc query thermometer-COM1 >/dev/null 2>&1; then fail "the service is left"; fi
[ ! -e "$(dirname "$(dirname "$service_copy")")" ] || fail "the service's copy of the program is left"
echo "test-installer: the service, chosen, ran beside the per-user install and went with it"
