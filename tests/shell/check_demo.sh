#!/bin/sh
# Runs scripts/demo (a copy of it, in a copy of the scripts folder) with
# stand-ins for cmake, the app and the demo server, and checks that it builds
# the app and the server alone, starts the app in its separate home, and at
# its end removes the home's sign-in with the folder.
# Usage: check_demo.sh <source folder>
set -eu
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

root="$work/root"
mkdir -p "$root/scripts" "$work/bin" "$work/home" "$work/state"
cp "$src/scripts/demo" "$src/scripts/build.sh" "$src/scripts/install-desktop-entry" "$root/scripts/"
printf '#!/bin/sh\nexit 0\n' >"$root/scripts/deps.sh"
record="$work/record"
: >"$record"
# cmake records how it was called and builds nothing.
printf '#!/bin/sh\necho "cmake $*" >>"%s"\n' "$record" >"$work/bin/cmake"
build="$work/build"
mkdir -p "$build/src/app" "$build/tools/demo-server"
: >"$build/CMakeCache.txt"
# The app records its home and arguments, and ends at once: the demo ends with it.
printf '#!/bin/sh\necho "app ${KESTRELMOOR_HOME-unset} $*" >>"%s"\n' "$record" >"$build/src/app/kestrelmoor"
printf '#!/bin/sh\necho http://127.0.0.1:45999\nexec sleep 60\n' >"$build/tools/demo-server/kestrelmoor-demo-server"
chmod +x "$root/scripts/"* "$work/bin/cmake" "$build/src/app/kestrelmoor" "$build/tools/demo-server/kestrelmoor-demo-server"

HOME="$work/home" XDG_STATE_HOME="$work/state" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
  KESTRELMOOR_BUILD_DIR="$build" PATH="$work/bin:$PATH" sh "$root/scripts/demo" >"$work/out" 2>&1 ||
  fail "the demo failed: $(cat "$work/out")"

demo="$work/state/kestrelmoor-demo"
# The app may record its start after the demo has seen it gone.
i=0
while [ "$(grep -c '^app ' "$record")" -lt 3 ] && [ $i -lt 100 ]; do
  sleep 0.1
  i=$((i + 1))
done
grep '^cmake ' "$record" | grep -v -- "--target kestrelmoor kestrelmoor-demo-server\$" &&
  fail "cmake was called for more than the app and the server"
grep -q -- "^cmake --build $build .*--target kestrelmoor kestrelmoor-demo-server\$" "$record" ||
  fail "the app and the server were not built: $(cat "$record")"
grep -qx "app $demo/home kestrelmoor://connect?server=http://127.0.0.1:45999" "$record" ||
  fail "the app did not start in its home: $(cat "$record")"
# Once before it starts afresh, once at the end.
[ "$(grep -cx "app $demo/home --remove-home-sign-in" "$record")" = 2 ] ||
  fail "the home's sign-in was not removed before and after: $(cat "$record")"
[ ! -e "$demo" ] || fail "the demo's folder is left"
grep -q "^app unset" "$record" && fail "the app ran without its home: $(cat "$record")"
echo "the demo builds the app and the server, and ends with its sign-in"
