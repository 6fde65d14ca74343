#!/usr/bin/env bash
# Runs every damage sweep at its whole size (every cut and every damaged byte), one program at a time, with the time each took; CI runs them at a smaller size that rotates from run to run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
export KESTRIN_DAMAGE_SWEEP=whole SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# The programs whose tests use tests/support/damaged_copies.h; arguments pass
# to each (a --gtest_filter, for instance).
programs=(test_fileio_damage test_fileio_damage_values test_game3_damage test_game3_value_damage test_game3_map_value_damage)
status=0
cd "$build/tests"
for program in "${programs[@]}"; do
  echo "== $program"
  start=$(date +%s%N)
  "./$program" "$@" || status=1
  echo "== $program: $(( ($(date +%s%N) - start) / 1000000 )) ms"
done
exit $status
