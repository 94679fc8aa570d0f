#!/usr/bin/env bash
# zigwurm in a real window under Xvfb: a four-player game of full-length worms
# with music played for SECONDS (default 30) by bench_game_window, which prints
# its CPU and tick period, and the period at the speeds of 50 and 200 %; then
# the real program: the CPU while its title
# screen waits, its peak resident size with a game and music under way, and
# the time from the end of the one-second start-up wait to the window. Targets
# (design): playing < 1 % of a core, median quiet tick < 20.3 ms, 99th
# percentile < 21.0 ms; idle < 0.5 % of a core; window within 100 ms; peak
# resident size < 24 MB.
#   bench/game_window_bench.sh BUILD_DIR [seconds]
set -euo pipefail
build=$(realpath "$1")
seconds=${2:-30}
. "$(dirname "$0")/../tests/window/xvfb.sh"
start_xvfb
pid=
trap 'kill "$pid" 2>/dev/null || true; stop_xvfb' EXIT
export SDL_AUDIODRIVER=dummy

"$build/bench/bench_game_window" "$seconds"

cd "$build"
started=$(date +%s%N)
./zigwurm >/dev/null &
pid=$!
until xdotool search --onlyvisible --name '^zigwurm$' >/dev/null 2>&1; do :; done
shown=$(date +%s%N)
echo "window up $(( (shown - started) / 1000000 - 1000 )) ms after the one-second start-up wait (seen from outside)"
window=$(wait_for_window zigwurm)

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
measure() {
  local before after
  before=$(cpu_ticks)
  sleep "$2"
  after=$(cpu_ticks)
  awk -v t=$((after - before)) -v hz="$ticks" -v s="$2" -v what="$1" \
    'BEGIN { printf "%-44s %6.2f %% of a core\n", what, 100 * t / hz / s }'
}

# Device 1: SDL's dummy output, which renders the music in real time.
xdotool key --window "$window" 1
sleep 1
measure "idle, the title screen waiting for a key" 5
xdotool key --window "$window" 4
# The worms run into the border and come back until their lives are gone.
sleep 3
echo "peak resident size: $(awk '/VmHWM/ { print $2, $3 }' "/proc/$pid/status")"
