#!/bin/sh
# Installs the Debian packages Kestrelmoor needs, only those that are missing,
# so a second run is quick and needs no root.
set -eu

PACKAGES="cmake ninja-build g++ pkg-config
qt6-base-dev qt6-httpserver-dev qcoro-qt6-dev qtkeychain-qt6-dev libgl-dev
libsqlite3-dev libsqlitecpp-dev
libx11-dev libxcb1-dev libxtst-dev libxss-dev
libbenchmark-dev libsimdjson-dev libicu-dev
xdg-utils desktop-file-utils
mold"

if [ "${1:-}" = "--test" ]; then
  PACKAGES="$PACKAGES xvfb xauth fonts-dejavu-core dbus gnome-keyring libsecret-1-0 trayer unicode-data
  libglib2.0-bin appstream dpkg-dev file lintian"
fi

missing=""
for p in $PACKAGES; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  case "$status" in
    *"install ok installed"*) ;;
    *) missing="$missing $p" ;;
  esac
done

[ -z "$missing" ] && exit 0

echo "Installing:$missing"
SUDO=""
if [ "$(id -u)" != 0 ]; then
  command -v sudo >/dev/null || { echo "Run as root or install sudo to get:$missing" >&2; exit 1; }
  SUDO=sudo
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing
