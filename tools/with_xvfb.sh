#!/usr/bin/env bash
# Runs a test program under its own virtual X server with GLX; listing its tests needs no server.
set -euo pipefail
for arg in "$@"; do
  if [ "$arg" = "--gtest_list_tests" ]; then
    exec "$@"
  fi
done

dir=$(mktemp -d)
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT

# Like xvfb-run -a: the first display number without a lock file. Starts take
# turns, so two servers of this script never pick the same number; a server that
# loses its number to anyone else exits at once and the next number is tried.
exec 9>"${TMPDIR:-/tmp}/kestrin-xvfb-start.lock"
flock 9
trap : USR1
display=
for n in $(seq 99 299); do
  if [ -e "/tmp/.X$n-lock" ]; then
    continue
  fi
  # A server whose SIGUSR1 is ignored signals its parent when it takes clients.
  # -noreset: SDL connects, disconnects and connects again, and a server that
  # resets after its last client drops the connection that comes during the reset.
  (trap '' USR1; exec Xvfb ":$n" -screen 0 1024x768x24 +extension GLX -nolisten tcp -noreset 9>&- >/dev/null 2>"$dir/log") &
  xvfb=$!
  wait "$xvfb" 2>/dev/null || true
  if kill -0 "$xvfb" 2>/dev/null; then
    display=$n
    break
  fi
  xvfb=
done
flock -u 9
exec 9>&-
if [ -z "$display" ]; then
  echo "with_xvfb: Xvfb did not start" >&2
  cat "$dir/log" >&2
  exit 1
fi
# Should this script be killed (a test run's timeout), the server goes with it.
(while kill -0 $$ 2>/dev/null; do sleep 1; done; kill "$xvfb" 2>/dev/null) </dev/null >/dev/null 2>&1 &
export DISPLAY=":$display"
status=0
"$@" || status=$?
exit "$status"
