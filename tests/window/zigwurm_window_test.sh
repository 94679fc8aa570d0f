#!/usr/bin/env bash
# zigwurm in a real window under Xvfb, driven with xdotool as a player would:
# the device menu, the title, a one-player game steered a little and ended
# with Escape, its final scores, the title again and Escape to leave. Checks
# screenshots at a few pixels and the exit status. Runs in the build folder,
# where the data files lie.
set -euo pipefail
program=$1
. "$(dirname "$0")/xvfb.sh"
start_xvfb

shots=$(mktemp -d)
pid=
trap 'stop_xvfb; [ -z "$pid" ] || kill "$pid" 2>/dev/null || true; rm -rf "$shots"' EXIT

# shot NAME "X Y R,G,B"...: waits until the window shows those pixels and
# prints the name of the screenshot that showed them.
shot() {
  local name=$shots/$1.png
  shift
  wait_for_pixels "$window" "$name" "$@"
  echo "$name"
}

SDL_AUDIODRIVER=dummy "$program" >/dev/null &
pid=$!
window=$(wait_for_window zigwurm)

shot menu "600 400 0,0,150" >/dev/null           # start-up's dark blue
xdotool key --window "$window" 0

# The standard blue from here on, and the big light red 2.
shot title "600 400 0,0,170" "320 150 255,85,85" >/dev/null
xdotool key --window "$window" 1

shot level "2 200 0,255,255" >/dev/null           # the border, colour 2 made cyan
xdotool key --window "$window" s
sleep 0.1
xdotool key --window "$window" a
# worm_shows: a whole cell or more of player 1's worm in the arena.
worm_shows() {
  import -window "$window" "$shots/worm.png"
  worm_pixels=$(count_pixels "$shots/worm.png" 624x432+8+40 "85,255,255")
  [ "$worm_pixels" -ge 64 ]
}
for _ in $(seq 150); do
  worm_shows && break
  sleep 0.2
done
if [ "$worm_pixels" -lt 64 ]; then
  echo "no worm of player 1 in the arena ($worm_pixels pixels of colour 11)" >&2
  exit 1
fi
xdotool key --window "$window" Escape

scores=$(shot scores "2 200 0,0,170")             # a cleared screen
# The score line is written with the screen: once it is cleared, the line is there.
score_pixels=$(count_pixels "$scores" 640x100+0+50 "85,255,255")
if [ "$score_pixels" -lt 20 ]; then
  echo "no score line of player 1 ($score_pixels pixels of colour 11)" >&2
  exit 1
fi
xdotool key --window "$window" space

shot title-again "320 150 255,85,85" >/dev/null
# The window may be gone before the key's release is sent.
xdotool key --window "$window" Escape 2>/dev/null || true
wait_exit "$pid" 0
pid=
echo "zigwurm window test passed"
