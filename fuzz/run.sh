#!/usr/bin/env bash
# Builds the fuzz targets under the sanitizers in their own tree, replays every
# seed and reproducer, runs the table of script mistakes and the drawing script
# against the program built there, then fuzzes each target briefly. Fails on any crash, leak,
# undefined behaviour, time-out or huge allocation.
#   FUZZ_BUILD_DIR  the build tree (default build-fuzz/ beside build/)
#   FUZZ_SECONDS    fuzzing time per target (default 10; 0 replays only)
#   FUZZ_JOBS       targets fuzzed at once (default 2)
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$top/build-fuzz}
seconds=${FUZZ_SECONDS:-10}
jobs=${FUZZ_JOBS:-2}

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# Line tables only, as in the main build: the sanitizers' reports keep their
# files and lines.
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 "${launcher[@]}" \
  -DKESTRIN_BUILD_FUZZ=ON -DKESTRIN_BUILD_TESTS=OFF -DKESTRIN_BUILD_BENCH=OFF >/dev/null || exit 1
cmake --build "$build" -j "$(nproc)" || exit 1

out=$build/fuzz
mkdir -p "$out/logs" "$out/artifacts"
# A huge allocation or a runaway input is a failure, as a crash is.
limits=(-rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=25)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/fuzz/lsan.supp:print_suppressions=0}
mapfile -t targets < "$out/targets.txt"

# Replays the target's seeds (generated ones and any committed under
# fuzz/corpus/<name>/) in one run; its reproducers one run each, so that every
# failing one is named.
replay() {
  local t=$1 status=0 files=() f
  for f in "$out/corpus/$t"/* "$top/fuzz/corpus/$t"/*; do
    [ -f "$f" ] && files+=("$f")
  done
  if [ ${#files[@]} -gt 0 ] &&
     ! "$out/fuzz_$t" "${limits[@]}" "${files[@]}" >"$out/logs/$t.replay.log" 2>&1; then
    echo "FAILED replaying the seeds of $t (log: $out/logs/$t.replay.log)"
    tail -n 40 "$out/logs/$t.replay.log"
    status=1
  fi
  for f in "$out/repro/$t"/* "$top/fuzz/repro/$t"/*; do
    [ -f "$f" ] || continue
    local log="$out/logs/$t.repro.$(basename "$f").log"
    if ! "$out/fuzz_$t" "${limits[@]}" "$f" >"$log" 2>&1; then
      echo "FAILED reproducer $t/$(basename "$f") (log: $log)"
      grep -m1 -E "ERROR|SUMMARY|runtime error|==[0-9]+== ?" "$log" || tail -n 5 "$log"
      status=1
    fi
  done
  return $status
}

# Fuzzes from the seeds for the set time; new inputs gather in work/<name>/
# (kept between runs of this tree), a failing input in artifacts/.
fuzz_one() {
  local t=$1 log="$out/logs/$t.fuzz.log"
  mkdir -p "$out/work/$t"
  local dirs=("$out/work/$t" "$out/corpus/$t")
  [ -d "$top/fuzz/corpus/$t" ] && dirs+=("$top/fuzz/corpus/$t")
  if "$out/fuzz_$t" "${limits[@]}" -max_total_time="$seconds" -print_final_stats=1 \
       -artifact_prefix="$out/artifacts/$t-" "${dirs[@]}" >"$log" 2>&1; then
    echo "fuzzed $t for ${seconds}s: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') inputs"
  else
    echo "FAILED fuzzing $t (log: $log)"
    tail -n 40 "$log"
    return 1
  fi
}

failed=0
for t in "${targets[@]}"; do
  replay "$t" || failed=1
done

# The table of script mistakes against the program built here: every one must
# still end in a Lua error with the sanitizers watching.
log=$out/logs/script_mistakes.log
if SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$out/script_mistakes" --gtest_brief=1 >"$log" 2>&1; then
  echo "script mistakes: $(grep -m1 -o '[0-9]* tests\?' "$log" | head -1) under the sanitizers, none failed"
else
  echo "FAILED script mistakes under the sanitizers (log: $log)"
  grep -A12 -m3 "Failure" "$log" || tail -n 40 "$log"
  failed=1
fi

# One script draws every kind of surface, mesh, skeleton, particle system, map
# and GUI frame the engine renders, through real GL under a virtual X server,
# with the program built here: any report on the drawing path fails the run,
# and so does a hang.
log=$out/logs/draw_every_kind.log
if (cd "$top" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy UBSAN_OPTIONS="$UBSAN_OPTIONS:halt_on_error=1" \
      timeout 300 "$top/tools/with_xvfb.sh" "$build/src/kestrin" fuzz/draw_every_kind.lua) >"$log" 2>&1 &&
   grep -q "^drew " "$log"; then
  echo "drawing under the sanitizers: $(grep -m1 "^drew " "$log")"
else
  echo "FAILED drawing under the sanitizers (log: $log)"
  grep -m3 -A12 -E "runtime error|ERROR: |SUMMARY" "$log" || tail -n 40 "$log"
  failed=1
fi

if [ "$seconds" -gt 0 ]; then
  status_dir=$(mktemp -d)
  running=0
  for t in "${targets[@]}"; do
    ( fuzz_one "$t" || touch "$status_dir/$t" ) &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
      wait -n
      running=$((running - 1))
    fi
  done
  wait
  [ -n "$(ls -A "$status_dir")" ] && failed=1
  rm -rf "$status_dir"
fi

if [ "$failed" -ne 0 ]; then
  echo "fuzzing found failures"
  exit 1
fi
echo "fuzzing: every seed and reproducer replayed, no failure found"
