#!/usr/bin/env bash
# The whole game in a real window under Xvfb as fast as it goes: zigwurm
# --timedemo of a long recorded four-player game (four worms on loops, 19 884
# ticks, bench/four-players-long.zwr), RUNS times, beside the headless ticks a
# second of bench_ticks. Target (design): over 100 000 ticks a second.
#   bench/timedemo.sh BUILD_DIR [runs]
set -euo pipefail
build=$(realpath "$1")
runs=${2:-3}
here=$(dirname "$(realpath "$0")")
. "$here/../tests/window/xvfb.sh"
start_xvfb
work=$(mktemp -d)
trap 'stop_xvfb; rm -rf "$work"' EXIT
cd "$work"
cp "$build"/SANS.CHR .

for _ in $(seq "$runs"); do
  SDL_AUDIODRIVER=dummy "$build/zigwurm" --timedemo "$here/four-players-long.zwr" | grep "ticks in"
done
"$build/bench/bench_ticks" --benchmark_min_time=2 2>/dev/null | grep fourFullLengthWorms
