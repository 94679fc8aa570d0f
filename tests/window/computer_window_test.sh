#!/usr/bin/env bash
# A game of two in a real window: player 1 on the keys, nobody pressing them,
# player 2 steered by the computer (--computer 2), with no sound menu
# (--sound 0). The computer worm eats: player 2's score changes. Escape ends
# the game, a key the final scores and Escape the title.
#   computer_window_test.sh ZIGWURM BUILD_DIR
set -euo pipefail
zigwurm=$(realpath "$1")
build=$(realpath "$2")
. "$(dirname "$0")/xvfb.sh"
start_xvfb_in_scratch
cp "$build"/LEV1.DAT "$build"/DIDAZOV.AVI "$build"/SANS.CHR .
blue="0,0,170" lightRed="255,85,85"

SDL_AUDIODRIVER=dummy "$zigwurm" --computer 2 --sound 0 >/dev/null &
pid=$!
window=$(wait_for_window zigwurm)
wait_for_pixels "$window" title.png "600 400 $blue" "320 150 $lightRed"
xdotool key --window "$window" 2
wait_for_pixels "$window" level.png "2 200 0,255,255"
# Player 2's score, in its colour at the top: 0 until its worm eats.
convert level.png -crop 40x8+264+0 +repage score-before.png
ate=
for _ in $(seq 150); do
  import -window "$window" now.png 2>/dev/null || continue
  convert now.png -crop 40x8+264+0 +repage score-now.png
  if [ "$(compare -metric AE score-before.png score-now.png null: 2>&1 || true)" != 0 ]; then
    ate=1
    break
  fi
  sleep 0.2
done
if [ -z "$ate" ]; then
  echo "player 2's computer worm ate nothing in 30 seconds" >&2
  exit 1
fi
leave_game "$window" "$pid"
pid=
echo "computer window test passed"
