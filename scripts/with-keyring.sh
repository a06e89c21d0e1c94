#!/bin/sh
# Runs its arguments with an unlocked gnome-keyring serving the Secret Service
# on the current session bus, then stops the keyring.
set -u
keyring_dir=$(mktemp -d)
export XDG_DATA_HOME="${XDG_DATA_HOME:-$keyring_dir}"
printf 'throwaway\n' | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
daemon=$!

i=0
while [ $i -lt 100 ]; do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
       org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; then
    break
  fi
  i=$((i + 1))
  sleep 0.1
done
[ $i -lt 100 ] || echo "with-keyring: the secret service did not start; keyring tests will fail" >&2

"$@"
status=$?
kill "$daemon" 2>/dev/null
wait "$daemon" 2>/dev/null
rm -rf "$keyring_dir"
exit $status
