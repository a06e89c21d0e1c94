#!/bin/sh
# Builds the Debian package into a throwaway folder and checks its control
# data: dependencies found from the shared libraries, the emoji font
# recommended, the scripts that refresh the desktop database and the icon
# cache, and the entry and icons in place.
# Usage: check_package.sh <build folder>
set -eu
build=$1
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
echo "$(basename "$deb"): $depends"
