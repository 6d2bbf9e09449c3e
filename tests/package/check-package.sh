#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# check-package.sh SOURCE: builds the package of SOURCE without its tests, installs it with apt,
# checks the installed files and that removing it leaves none of them.
set -euo pipefail
source_dir=$1
skipped=77

fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED: installing the package takes root (apt-get install); run the tests as root"
    exit $skipped
fi
if dpkg-query -W -f='${Status}' zelvet-text 2>/dev/null | grep -q 'ok installed'; then
    echo "SKIPPED: zelvet-text is installed on this machine already, and this test would remove it"
    exit $skipped
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/zelvet-package-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A build of its own in its own folder, so that neither scripts/package nor a parallel test meets
# it; every core, since it is the longest test of the run.
DEB_BUILD_OPTIONS=nocheck ZELVET_PACKAGE_DIR="$work/build" ZELVET_JOBS="$(nproc)" \
    "$source_dir/scripts/package"

version=$(cd "$source_dir" && dpkg-parsechangelog -S Version)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
deb="$work/build/zelvet-text_${version}_${arch}.deb"
[ -f "$deb" ] || fail "no $deb"
[ -f "$work/build/zelvet-text-dbgsym_${version}_${arch}.deb" ] || fail "no -dbgsym package beside it"

# Installs and removals of this package on one machine, one at a time.
exec {lock}>/tmp/zelvet-text-package-test.lock
flock "$lock"

apt() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -qq "$@"; }
apt install --no-install-recommends "$deb"
# Whatever goes wrong from here, the machine gets its state back.
trap 'apt purge zelvet-text >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

[ "$(command -v zelvet-text)" = /usr/bin/zelvet-text ] || fail "zelvet-text on PATH is $(command -v zelvet-text)"
answer=$(/usr/bin/zelvet-text --version)
[ "$answer" = "Zelvet Text v${version%-*}" ] || fail "--version printed: $answer"
desktop-file-validate /usr/share/applications/zelvet-text.desktop
appstreamcli validate --no-net /usr/share/metainfo/org.zelvet.ZelvetText.metainfo.xml

dpkg -L zelvet-text > "$work/listed"
expected=(/usr/bin/zelvet-text
          /usr/share/man/man1/zelvet-text.1.gz
          /usr/share/applications/zelvet-text.desktop
          /usr/share/metainfo/org.zelvet.ZelvetText.metainfo.xml
          /usr/share/icons/hicolor/scalable/apps/zelvet-text.svg
          /usr/share/doc/zelvet-text/copyright)
for size in 16 24 32 48 64 128 256; do
    expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/zelvet-text.png")
done
for path in "${expected[@]}"; do
    grep -qxF "$path" "$work/listed" || fail "dpkg -L does not list $path"
    [ -f "$path" ] || fail "$path is listed but not installed"
done

elf=$(readelf -d -S -W /usr/bin/zelvet-text)
! grep -qE '\((RUNPATH|RPATH)\)' <<<"$elf" || fail "the installed binary carries a library path"
! grep -q '\.debug_info' <<<"$elf" || fail "the installed binary is not stripped"
grep -q 'BIND_NOW' <<<"$elf" || fail "the installed binary is not linked with -z now"

apt purge zelvet-text
trap 'rm -rf "$work"' EXIT
! dpkg-query -W -f='${Status}' zelvet-text 2>/dev/null | grep -q 'ok installed' || fail "still installed"
while IFS= read -r path; do
    if [ -e "$path" ] && [ ! -d "$path" ]; then
        fail "left behind: $path"
    fi
done < "$work/listed"
[ ! -e /usr/share/doc/zelvet-text ] || fail "left behind: /usr/share/doc/zelvet-text"
echo "package: built, installed, checked and removed $(basename "$deb")"
