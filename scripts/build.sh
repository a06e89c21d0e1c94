#!/bin/sh
# Configures once and builds with every core.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="${KESTRELMOOR_BUILD_DIR:-$root/build}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --parallel "$(nproc)" "$@"
