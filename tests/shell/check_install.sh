#!/bin/sh
# Installs the build into a throwaway DESTDIR as a package would (prefix
# /usr) and checks what lands there: the executable answers --version, the
# desktop entry and the AppStream metainfo validate, and the icon is in the
# hicolor theme at the sizes desktops ask for, plus the scalable one.
# Usage: check_install.sh <build folder> <version> <AppStream id>
set -eu
build=$1 version=$2 id=$3
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT

DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null
usr="$dest/usr"
fail() { echo "FAIL: $*" >&2; exit 1; }

[ -x "$usr/bin/kestrelmoor" ] || fail "no executable in usr/bin"
answer=$("$usr/bin/kestrelmoor" --version) || fail "--version failed"
[ "$answer" = "kestrelmoor $version" ] || fail "--version said \"$answer\""

entry="$usr/share/applications/kestrelmoor.desktop"
[ -f "$entry" ] || fail "no desktop entry"
out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
grep -qx 'MimeType=x-scheme-handler/kestrelmoor;' "$entry" || fail "the entry does not handle kestrelmoor: links"
grep -qx 'Exec=kestrelmoor %u' "$entry" || fail "the entry's Exec is not the plain program name"
grep -qx 'Icon=kestrelmoor' "$entry" || fail "the entry names no icon"

metainfo="$usr/share/metainfo/$id.metainfo.xml"
[ -f "$metainfo" ] || fail "no metainfo"
out=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) || fail "appstreamcli: $out"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo names no release $version"

for size in 16 22 24 32 48 64 128 256 512; do
  png="$usr/share/icons/hicolor/${size}x$size/apps/kestrelmoor.png"
  [ -s "$png" ] || fail "no ${size}px icon"
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  dims=$(od -An -tx1 -j16 -N8 "$png" | tr -d ' \n')
  [ "$dims" = "$(printf '%08x%08x' "$size" "$size")" ] || fail "the ${size}px icon is $dims"
done
[ -s "$usr/share/icons/hicolor/scalable/apps/kestrelmoor.svg" ] || fail "no scalable icon"
files=$(cd "$dest" && find . -type f | wc -l)

# Elsewhere the entry names the program by its path; a path that needs
# quoting is refused with the reason, rather than named bare (which would
# start whatever is on the PATH).
DESTDIR="$dest/plain" cmake --install "$build" --prefix /opt/kestrel >/dev/null
grep -qx 'Exec=/opt/kestrel/bin/kestrelmoor %u' "$dest/plain/opt/kestrel/share/applications/kestrelmoor.desktop" ||
  fail "the entry under /opt/kestrel does not name its program by its path"
if out=$(DESTDIR="$dest/quoted" cmake --install "$build" --prefix "/opt/Kestrel moor" 2>&1); then
  fail "an install to a prefix that needs quoting went through"
fi
case "$out" in
  *"needs quoting"*) ;;
  *) fail "an install to a prefix that needs quoting failed without the reason: $out" ;;
esac
[ ! -e "$dest/quoted/opt/Kestrel moor/share/applications/kestrelmoor.desktop" ] ||
  fail "an entry was written for a prefix that needs quoting"
echo "installed and valid: $files files"
