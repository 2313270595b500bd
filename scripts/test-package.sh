#!/usr/bin/env bash
# Builds the Debian package, runs the validators on it and on the desktop
# files, installs it into a clean root made here (dpkg --root, no system
# change) and starts the installed programs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh lintian desktop-file-utils appstream fontconfig systemd prometheus util-linux
PACKAGE_BUILD_DIR=${BUILD_DIR:-build} bash scripts/package-deb.sh
deb=$(ls dist/thermometer_*_amd64.deb)

desktop-file-validate res/*.desktop
appstreamcli validate --no-net res/*.metainfo.xml
lintian --fail-on error,warning --allow-root "$deb"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/etc"
touch "$root/var/lib/dpkg/status"
# The dependencies are the host's: only this package goes into the root. Its
# script runs on the host's tools, on the root (DPKG_ROOT): the service's user
# is made in the root's own files.
dpkg --root="$root" --force-depends --force-not-root --force-script-chrootless --install "$deb" \
  >"$root/dpkg.log" 2>&1 || { cat "$root/dpkg.log" >&2; exit 1; }

fail() { echo "test-package: $*" >&2; exit 1; }
for file in usr/bin/thermometer usr/bin/thermometer-demo usr/bin/thermometer-cli \
    usr/share/applications/io.github.digitalthermometer.Thermometer.desktop \
    usr/share/applications/io.github.digitalthermometer.ThermometerDemo.desktop \
    usr/share/metainfo/io.github.digitalthermometer.Thermometer.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/thermometer.svg \
    usr/share/man/man1/thermometer.1.gz usr/share/man/man1/thermometer-demo.1.gz \
    usr/share/man/man1/thermometer-cli.1.gz usr/share/doc/thermometer/copyright \
    usr/lib/systemd/system/thermometer-textfile@.service usr/share/doc/thermometer/examples/thermometer.rules.yml \
    usr/lib/systemd/system/thermometer@.service usr/lib/sysusers.d/thermometer.conf \
    usr/share/doc/thermometer/examples/alarm-mail usr/share/doc/thermometer/examples/thermometer.ini \
    usr/share/doc/thermometer/README.md \
    usr/share/doc/thermometer/NEWS.md usr/share/doc/thermometer/docs/getting-started.md \
    usr/share/doc/thermometer/docs/window.png usr/share/doc/thermometer/docs/examples/alarm-mail; do
  [ -e "$root/$file" ] || fail "$file is missing"
done
# The pages as installed: every link between them, their pictures and the
# examples leads somewhere.
python3 tests/scripts/docs_links_test.py "$root/usr/share/doc/thermometer" >/dev/null ||
  fail "a link of the installed pages leads nowhere"
for size in 16 32 48 64 128 256; do
  [ -e "$root/usr/share/icons/hicolor/${size}x${size}/apps/thermometer.png" ] || fail "no ${size}px icon"
done
file "$root/usr/bin/thermometer" | grep -q ', stripped' || fail "thermometer is not stripped"
dpkg-deb -f "$deb" Depends | grep -q 'fonts-ipafont-gothic' || fail "no dependency on the Japanese font"
dpkg --root="$root" -L thermometer | grep -q '^/usr/bin/thermometer-cli$' || fail "dpkg does not know the files"

# The installed programs run: the command-line program reads the demo board,
# the window starts (offscreen) and its designed fonts resolve to the
# Japanese fonts the package depends on.
[ "$(THERMO_DEMO_SCRIPT=21.50 "$root/usr/bin/thermometer-cli" --demo)" = "21.50 °C" ] || fail "thermometer-cli"
fc-match -f '%{family}\n' 'IPAPGothic' | grep -q 'IPAPGothic' || fail "IPA P Gothic is not installed"
fc-match -f '%{family}\n' 'IPAGothic' | grep -q 'IPAGothic' || fail "IPA Gothic is not installed"
status=0
QT_QPA_PLATFORM=offscreen timeout 3 "$root/usr/bin/thermometer-demo" 2>"$root/stderr" || status=$?
[ "$status" = 124 ] || { cat "$root/stderr" >&2; fail "thermometer-demo ended early ($status)"; }
if grep -i 'font' "$root/stderr"; then fail "the window complained about its fonts"; fi
# The service units as installed, for one port, beside the host's own units
# (the targets they are ordered against), and the example rules.
# systemd-analyze only warns of what it ignores, so any word from it fails
# the check.
units=$root/usr/lib/systemd/system
cp -an /usr/lib/systemd/system/. "$units/"
# The recording service starts through the system's shell, which the root
# has from the host as a real system would.
mkdir -p "$root/bin"
cp "$(readlink -f /bin/sh)" "$root/bin/sh"
for service in thermometer-textfile thermometer; do
  unit=$units/$service@ttyUSB0.service
  cp "$units/$service@.service" "$unit"
  verified=$(systemd-analyze verify --root="$root" --man=no "$unit" 2>&1) || fail "$service@.service does not verify"
  [ -z "$verified" ] || fail "systemd-analyze verify $service@.service: $verified"
done
# The example settings file, as installed, is one the installed program takes
# (the tests take each of its keys uncommented).
THERMO_DEMO_SCRIPT=21.50 "$root/usr/bin/thermometer-cli" --demo --count 1 \
  --settings "$root/usr/share/doc/thermometer/examples/thermometer.ini" >/dev/null ||
  fail "the example settings file is refused"
# The recording service's user, made by the package, may open serial ports.
grep -q '^thermometer:' "$root/etc/passwd" || fail "the package made no user thermometer"
grep -Eq '^dialout:[^:]*:[^:]*:(.*,)?thermometer(,|$)' "$root/etc/group" || fail "thermometer is not in dialout"
promtool check rules "$root/usr/share/doc/thermometer/examples/thermometer.rules.yml" >/dev/null ||
  fail "the example rules do not check"
# The store's folder as the service leaves it (its user and group, 0750, files
# 0640): a member of its group reads it, while it records and after, and
# nobody else does. Ids that are nobody's on this machine, through setpriv.
store=$(mktemp -d)
recorder=
trap '[ -z "$recorder" ] || kill "$recorder" 2>/dev/null; rm -rf "$root" "$store"' EXIT
chmod 0755 "$root"
chown 61000:61001 "$store"
chmod 0750 "$store"
as_service() { setpriv --reuid 61000 --regid 61001 --clear-groups -- sh -c 'umask 0027; exec "$@"' sh "$@"; }
THERMO_DEMO_SCRIPT=21.50 as_service "$root/usr/bin/thermometer-cli" --demo --record --store "$store/readings.sqlite" \
  --count 3 --interval 0.1 >/dev/null || fail "the recording did not run"
member=$(setpriv --reuid 61002 --regid 61002 --groups 61001 -- "$root/usr/bin/thermometer-cli" --export \
  --store "$store/readings.sqlite") || fail "a member of the group cannot read the stopped service's store"
[ "$(printf '%s\n' "$member" | wc -l)" = 3 ] || fail "a member read: $member"
# In the background as one process (setpriv and the shell exec it), so that
# the signal below reaches the recorder itself.
THERMO_DEMO_SCRIPT=22.50 setpriv --reuid 61000 --regid 61001 --clear-groups -- sh -c 'umask 0027; exec "$@"' sh \
  "$root/usr/bin/thermometer-cli" --demo --record --store "$store/readings.sqlite" --interval 0.1 >/dev/null 2>&1 &
recorder=$!
# Its readings reach the store with its commits, every 5 s.
seen=
for _ in $(seq 30); do
  if setpriv --reuid 61002 --regid 61002 --groups 61001 -- "$root/usr/bin/thermometer-cli" --export \
      --store "$store/readings.sqlite" | grep -q '22.50'; then seen=1; break; fi
  sleep 1
done
[ -n "$seen" ] || fail "a member cannot read the store while it records"
if setpriv --reuid 61003 --regid 61003 --clear-groups -- "$root/usr/bin/thermometer-cli" --export \
  --store "$store/readings.sqlite" >/dev/null 2>&1; then fail "somebody outside the group read the store"; fi
kill -TERM "$recorder"
wait "$recorder" || fail "the second recording did not end cleanly"
recorder=
echo "test-package: $deb installs and runs"
