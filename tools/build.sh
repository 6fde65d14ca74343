#!/usr/bin/env bash
# Configures and builds the project into build/ (or $BUILD_DIR); BUILD_TARGET
# builds one target instead of everything.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
# Line tables only: enough for the file and line of every frame in a backtrace,
# at a fraction of the compile and link time of full debug information.
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "$@"
if [ -n "${BUILD_TARGET:-}" ]; then
  cmake --build "$build" -j "$(nproc)" --target "$BUILD_TARGET"
else
  cmake --build "$build" -j "$(nproc)"
fi
