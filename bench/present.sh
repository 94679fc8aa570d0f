#!/usr/bin/env bash
# Present costs and the idle CPU of a host waiting for a key, in a real window
# under Xvfb. Targets: a full present well under 1 ms; idle under 0.5 % of a core.
#   bench/present.sh BUILD_DIR [seconds]
set -euo pipefail
build=$(realpath "$1")
seconds=${2:-5}
. "$(dirname "$0")/../tests/window/xvfb.sh"
start_xvfb

"$build/bench/bench_present"

"$build/tests/window/platform_demo" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; stop_xvfb' EXIT
wait_for_window "platform demo" >/dev/null
sleep 1
ticks=$(getconf CLK_TCK)
before=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
sleep "$seconds"
after=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
awk -v t=$((after - before)) -v hz="$ticks" -v s="$seconds" \
  'BEGIN { printf "idle, waiting for a key: %.2f %% of a core\n", 100 * t / hz / s }'
echo "peak resident size: $(awk '/VmHWM/ { print $2, $3 }' "/proc/$pid/status")"
