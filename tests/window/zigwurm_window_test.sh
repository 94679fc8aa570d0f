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
trap 'kill "$XVFB_PID" 2>/dev/null || true; [ -z "$pid" ] || kill "$pid" 2>/dev/null || true; rm -rf "$shots"' EXIT

# count_pixels FILE GEOMETRY "R,G,B": pixels of that colour in the region.
count_pixels() {
  convert "$1" -crop "$2" +repage -fill black +opaque "rgb($3)" -fill white -opaque "rgb($3)" \
    -format '%[fx:int(mean*w*h+0.5)]' info:
}

# shot NAME: waits for the picture to settle, then takes it.
shot() {
  sleep 0.4
  import -window "$window" "$shots/$1.png"
  echo "$shots/$1.png"
}

SDL_AUDIODRIVER=dummy "$program" >/dev/null &
pid=$!
window=$(wait_for_window zigwurm)

menu=$(shot menu)
expect_pixel "$menu" 600 400 "0,0,150"          # start-up's dark blue
xdotool key --window "$window" 0

title=$(shot title)
expect_pixel "$title" 600 400 "0,0,170"         # the standard blue from here on
expect_pixel "$title" 320 150 "255,85,85"       # the big light red 2
xdotool key --window "$window" 1

level=$(shot level)
expect_pixel "$level" 2 200 "0,255,255"         # the border, colour 2 made cyan
xdotool key --window "$window" s
sleep 0.1
xdotool key --window "$window" a
worm=$(shot worm)
worm_pixels=$(count_pixels "$worm" 624x432+8+40 "85,255,255")
if [ "$worm_pixels" -lt 64 ]; then
  echo "no worm of player 1 in the arena ($worm_pixels pixels of colour 11)" >&2
  exit 1
fi
xdotool key --window "$window" Escape

scores=$(shot scores)
expect_pixel "$scores" 2 200 "0,0,170"          # a cleared screen
score_pixels=$(count_pixels "$scores" 640x100+0+50 "85,255,255")
if [ "$score_pixels" -lt 20 ]; then
  echo "no score line of player 1 ($score_pixels pixels of colour 11)" >&2
  exit 1
fi
xdotool key --window "$window" space

again=$(shot title-again)
expect_pixel "$again" 320 150 "255,85,85"
# The window may be gone before the key's release is sent.
xdotool key --window "$window" Escape 2>/dev/null || true
wait_exit "$pid" 0
pid=
echo "zigwurm window test passed"
