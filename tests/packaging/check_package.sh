#!/usr/bin/env bash
# Makes the .deb from a finished build and checks it: the desktop entry and
# the AppStream file validate, the manual pages render and cover every
# option of --help, the package holds exactly the expected files, its
# Depends was computed from the binaries, and the tool runs --version from a
# clean root that the package was unpacked into, qx57rv-cli as well.
# Arguments: build directory, source directory.
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

app_id=com.example.qx57.QX57RVConfig
for tool in desktop-file-validate appstreamcli appstream-util dpkg-deb dpkg-shlibdeps cpack man; do
    command -v "$tool" >/dev/null || fail "$tool is missing; run scripts/setup"
done

desktop-file-validate "$source/packaging/$app_id.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$build/packaging/$app_id.metainfo.xml" || fail "appstreamcli"
appstream-util validate-relax --nonet "$build/packaging/$app_id.metainfo.xml" ||
    fail "appstream-util"

help=$("$build/app/qx57rv-config" --help)
for program in qx57rv-config qx57rv-cli qx57rv-board; do
    page=$build/man/$program.1.gz
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man $program"
    [ -z "$warnings" ] || fail "man $program warns: $warnings"
done
page_text=$(MANWIDTH=200 man -l "$build/man/qx57rv-config.1.gz" 2>/dev/null)
for option in $(grep -oE -- '--[a-z][a-z-]+' <<<"$help" | grep -v -- '--help-all' | sort -u); do
    grep -qF -- "$option" <<<"$page_text" || fail "the manual page lacks $option"
done
cli_help=$("$build/cli/qx57rv-cli" --help)
cli_page=$(MANWIDTH=200 man -l "$build/man/qx57rv-cli.1.gz" 2>/dev/null)
for option in $(grep -oE -- '--[a-z][a-z-]+' <<<"$cli_help" | grep -v -- '--help-all' | sort -u); do
    grep -qF -- "$option" <<<"$cli_page" || fail "the manual page of qx57rv-cli lacks $option"
done

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/qx57rv-config_*.deb)

expected="./usr/bin/qx57rv-board
./usr/bin/qx57rv-cli
./usr/bin/qx57rv-config
./usr/share/applications/$app_id.desktop
./usr/share/icons/hicolor/128x128/apps/qx57rv-config.png
./usr/share/icons/hicolor/256x256/apps/qx57rv-config.png
./usr/share/icons/hicolor/64x64/apps/qx57rv-config.png
./usr/share/man/man1/qx57rv-board.1.gz
./usr/share/man/man1/qx57rv-cli.1.gz
./usr/share/man/man1/qx57rv-config.1.gz
./usr/share/metainfo/$app_id.metainfo.xml"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
[ "$files" = "$expected" ] || fail "package files differ:
$(diff <(echo "$expected") <(echo "$files"))"

depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libqt5core5a libqt5gui5 libqt5widgets5 libqt5serialport5 libmodbus5 libqwt-qt5-6 libqt5sql5 libqt5sql5-sqlite; do
    grep -qE "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done

version=$(dpkg-deb -f "$deb" Version)
root=$work/root
if [ "$(id -u)" -eq 0 ]; then
    # A root of its own with an empty package database; the libraries the
    # package depends on are the host's.
    mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
    touch "$root/var/lib/dpkg/status"
    dpkg --root="$root" --force-depends --log=/dev/null -i "$deb" >"$work/dpkg.log" 2>&1 ||
        { cat "$work/dpkg.log"; fail "dpkg --root"; }
    dpkg --root="$root" -s qx57rv-config | grep -q '^Status: install ok installed' ||
        fail "not installed in $root"
else
    dpkg-deb -x "$deb" "$root"
fi
# Only the root's programs, without the build's environment; the libraries
# they need are the host's, as the package's Depends brings them.
for program in qx57rv-config qx57rv-cli; do
    shown=$(env -i PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen "$root/usr/bin/$program" --version) ||
        fail "$program --version from $root"
    [ "$shown" = "$program $version" ] || fail "$program --version shows '$shown', package is $version"
done
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes; --version: $shown"
