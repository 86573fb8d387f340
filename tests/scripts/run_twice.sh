#!/usr/bin/env bash
# The demo started twice: a second scripts/run while the first one's app is open uses the
# service the first one started, hands its link to the open app and leaves that service
# running; quitting the first app then stops the service.
#   run_twice.sh SOURCE_DIR BUILD_DIR   (under an X server)
set -euo pipefail
root="$1"
build="$2"
work="$(mktemp -d)"
first=""
cleanup() {
  if [ -n "$first" ]; then
    pkill -TERM -P "$first" 2>/dev/null || true
    wait "$first" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config"
export XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QUELM_BUILD_DIR="$build" QUELM_DEMO_STATE_DIR="$work" QUELM_TRACE_STATE=1
fail() {
  echo "run_twice: $*" >&2
  for log in "$work"/*.log; do
    echo "--- $log" >&2
    tail -n 20 "$log" >&2
  done
  exit 1
}
# Polls for a condition, bounded: 120 s at most.
wait_for() {
  for _ in $(seq 1 1200); do
    if eval "$1"; then return 0; fi
    sleep 0.1
  done
  return 1
}

bash "$root/scripts/run" >"$work/first.log" 2>&1 &
first=$!
wait_for 'grep -q "\[StateTrace\] main painted" "$work/first.log"' || fail "the first app did not show its window"
[ -s "$work/devservice.pid" ] || fail "the first run recorded no service"
read -r service_pid url <"$work/devservice.pid"

timeout 120 bash "$root/scripts/run" 'quelm://new?text=hello' >"$work/second.log" 2>&1 || fail "the second run failed"
grep -qF "using the development service already running at $url" "$work/second.log" ||
  fail "the second run did not use the running service"
grep -q "handed over" "$work/second.log" || fail "the second run did not hand its link over"
kill -0 "$service_pid" 2>/dev/null || fail "the first run's service was stopped by the second"
kill -0 "$first" 2>/dev/null || fail "the first app ended"

# Quitting the first app ends its run, which stops the service it started.
pkill -TERM -P "$first" -x quelm || fail "no app to quit"
wait "$first" || true
first=""
wait_for '! kill -0 "$service_pid" 2>/dev/null' || fail "the service outlived the demo"
[ ! -e "$work/devservice.pid" ] || fail "the service's record was left behind"
echo "run_twice: passed"
