#!/bin/sh
# Builds the Debian package into a throwaway folder (from a build whose app
# is built) and checks its control data: dependencies found from the shared
# libraries, the emoji font recommended, the scripts that refresh the desktop
# database and the icon cache, the entry and icons in place, the copyright
# file, changelog and manual page; and lintian finds nothing to say.
# Usage: check_package.sh <build folder> <version>
set -eu
build=$1 version=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB -B "$out" --config "$build/CPackConfig.cmake" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log" >&2; fail "cpack"; }
set -- "$out"/kestrelmoor_*.deb
[ -f "$1" ] || fail "no package made"
deb=$1

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6core6 libqt6widgets6 libqt6keychain1 libsqlite3-0 xdg-utils; do
  case "$depends" in *"$lib"*) ;; *) fail "Depends lacks $lib: $depends" ;; esac
done
case "$(dpkg-deb -f "$deb" Recommends)" in *fonts-noto-color-emoji*) ;; *) fail "no emoji font recommended" ;; esac

mkdir "$out/control" "$out/root"
dpkg-deb -e "$deb" "$out/control"
for script in postinst postrm; do
  [ -x "$out/control/$script" ] || fail "no $script"
  grep -q update-desktop-database "$out/control/$script" || fail "$script leaves the desktop database"
  grep -q gtk-update-icon-cache "$out/control/$script" || fail "$script leaves the icon cache"
done

dpkg-deb -x "$deb" "$out/root"
desktop-file-validate "$out/root/usr/share/applications/kestrelmoor.desktop" || fail "the entry does not validate"
[ -s "$out/root/usr/share/icons/hicolor/scalable/apps/kestrelmoor.svg" ] || fail "no scalable icon"
[ -x "$out/root/usr/bin/kestrelmoor" ] || fail "no executable"
doc="$out/root/usr/share/doc/kestrelmoor"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright" ||
  fail "no machine-readable copyright file"
grep -qx 'License: GPL-3.0-or-later' "$doc/copyright" || fail "the copyright file names no GPL-3.0-or-later"
zcat "$doc/changelog.gz" | head -n1 | grep -q "^kestrelmoor ($version) " || fail "the changelog is not of $version"
zcat "$out/root/usr/share/man/man1/kestrelmoor.1.gz" | grep -q '^\.SH OPTIONS' || fail "no manual page"

# Debian's own checker: no error, no warning (its notes are informational).
lintian --fail-on error,warning "$deb" >"$out/lintian.log" 2>&1 ||
  { cat "$out/lintian.log" >&2; fail "lintian"; }
cat "$out/lintian.log"
echo "$(basename "$deb"): $depends"
