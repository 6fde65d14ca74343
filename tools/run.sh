#!/usr/bin/env bash
# Installs what is missing, builds the game program and its script API reference, and runs it with the given arguments.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install_deps.sh"
# Only the program and the reference it writes (build/doc/script_api.md, a few
# seconds more) are built, in the same folder the tests use, so switching
# between the two commands never reconfigures.
BUILD_TARGET=script_api_reference "$top/tools/build.sh"
build=${BUILD_DIR:-$top/build}
exec "$build/src/kestrin" "$@"
