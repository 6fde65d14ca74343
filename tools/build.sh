#!/usr/bin/env bash
# Configures and builds the project into build/ (or $BUILD_DIR); BUILD_TARGET
# builds one target instead of everything, BUILD_JOBS sets the parallel jobs.
# Configure options given as arguments configure the tree anew; without any,
# an existing tree is only built: its build tool re-runs CMake by itself when
# a CMake input has changed, so a warm build with nothing to do costs the
# build tool's own check.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
jobs=${BUILD_JOBS:-$(nproc)}

if [ $# -gt 0 ] || [ ! -f "$build/build.ninja" ]; then
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  # Line tables only: enough for the file and line of every frame in a backtrace,
  # at a fraction of the compile and link time of full debug information.
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
    "${launcher[@]}" "$@"
fi
if [ -n "${BUILD_TARGET:-}" ]; then
  cmake --build "$build" -j "$jobs" --target "$BUILD_TARGET"
else
  cmake --build "$build" -j "$jobs"
fi
