#!/usr/bin/env bash
# Installs what is missing, builds everything, runs every test, then replays and briefly runs every fuzz target.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install_deps.sh"
"$top/tools/build.sh" -DKESTRIN_BUILD_TESTS=ON -DKESTRIN_BUILD_BENCH=ON
build=${BUILD_DIR:-$top/build}
cd "$build"
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# Every case alone, and every test program once whole in a random order (the
# "<program>.whole_shuffled" tests), so that no case leans on another's leftovers.
status=0
ctest --output-on-failure -j "$(nproc)" --timeout 300 || status=1
# Then the fuzz targets in their own sanitizer build (FUZZ_BUILD_DIR): every
# seed and reproducer replayed, each target fuzzed for FUZZ_SECONDS.
"$top/fuzz/run.sh" || status=1
exit $status
