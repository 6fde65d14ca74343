#!/usr/bin/env bash
# Configures and builds the project into build/ (or $BUILD_DIR); BUILD_TARGET
# builds one target instead of everything.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
if [ -n "${BUILD_TARGET:-}" ]; then
  cmake --build "$build" -j "$(nproc)" --target "$BUILD_TARGET"
else
  cmake --build "$build" -j "$(nproc)"
fi
