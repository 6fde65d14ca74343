#!/usr/bin/env bash
# Installs what is missing, builds, and runs the game program with the given arguments.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install_deps.sh"
"$top/tools/build.sh" -DKESTRIN_BUILD_TESTS=OFF -DKESTRIN_BUILD_BENCH=OFF
build=${BUILD_DIR:-$top/build}
exec "$build/src/kestrin" "$@"
