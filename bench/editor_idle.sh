#!/usr/bin/env bash
# The editor's CPU while it waits, in a real window under Xvfb: for a click in
# the loop of passes, for a start-position click while saving, and for an arrow
# key while saving; each measured over a few seconds from /proc/<pid>/stat, as a
# percentage of one core. Also the peak resident size. Target: idle < 0.5 %.
#   bench/editor_idle.sh build/editor/leveledit [seconds per state]
set -euo pipefail
leveledit=$(realpath "$1")
seconds=${2:-5}
. "$(dirname "$0")/../tests/window/xvfb.sh"
start_xvfb
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; stop_xvfb; rm -rf "$work"' EXIT
cd "$work"

"$leveledit" &
pid=$!
window=$(wait_for_window leveledit)
xdotool windowfocus --sync "$window"
ticks=$(getconf CLK_TCK)

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
measure() {
  sleep 1  # let the last input settle
  local before after
  before=$(cpu_ticks)
  sleep "$seconds"
  after=$(cpu_ticks)
  awk -v t=$((after - before)) -v hz="$ticks" -v s="$seconds" -v what="$1" \
    'BEGIN { printf "%-40s %6.2f %% of a core\n", what, 100 * t / hz / s }'
}
press() {
  xdotool mousemove --window "$window" "$1" "$2" mousedown 1
  sleep 0.15
  xdotool mouseup 1
}

xdotool mousemove --window "$window" 300 300
measure "waiting for a click"
press 420 15   # Save: the held press is player 1's position
measure "saving, waiting for an arrow key"
xdotool key Up
measure "saving, waiting for a position click"
echo "peak resident size: $(awk '/VmHWM/ { print $2, $3 }' "/proc/$pid/status")"
