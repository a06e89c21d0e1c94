#!/bin/sh
# Configures once and builds with every core; arguments go to `cmake --build`
# (`--target kestrelmoor` builds the app alone).
#
# The build type is Quick (optimized, line tables only: quick to compile and
# link); KESTRELMOOR_BUILD_TYPE=RelWithDebInfo (or Debug) gives a build to debug
# in. KESTRELMOOR_CMAKE_ARGS adds options to the first configure.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="${KESTRELMOOR_BUILD_DIR:-$root/build}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  # shellcheck disable=SC2086
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${KESTRELMOOR_BUILD_TYPE:-Quick}" \
    ${KESTRELMOOR_CMAKE_ARGS:-}
fi
cmake --build "$build" --parallel "$(nproc)" "$@"
