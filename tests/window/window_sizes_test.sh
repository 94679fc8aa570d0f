#!/usr/bin/env bash
# A program in a window of any size: taken down to 1 x 1 and through sizes
# smaller, narrower and wider than the screen, with mouse motion and keys at
# each, then back to 640 x 480, where the picture must be whole again, and
# through full screen and back. The program must then end as usual.
# Usage: window_sizes_test.sh zigwurm|leveledit PROGRAM DATA_DIR
set -euo pipefail
which=$1
program=$(realpath "$2")
data=$3
. "$(dirname "$0")/xvfb.sh"
start_xvfb_in_scratch
cp "$data"/LEV*.DAT "$data"/DIDAZOV.AVI "$data"/SANS.CHR .

SDL_AUDIODRIVER=dummy "$program" >/dev/null &
pid=$!
window=$(wait_for_window "$which")
xdotool windowfocus --sync "$window"
xdotool mousemove --window "$window" 300 300
if [ "$which" = zigwurm ]; then
  xdotool key --window "$window" 0                      # silent output
  wait_for_pixels "$window" before.png "320 150 255,85,85"  # the title's big 2
  quiet_key=x                                            # the title ignores it
else
  wait_for_pixels "$window" before.png "401 25 170,170,170"  # the Save button
  quiet_key=Up                                           # no save under way
fi
# The picture to come back to: settled once two screenshots in a row agree.
for _ in $(seq 100); do
  import -window "$window" settled.png
  [ "$(compare -metric AE settled.png before.png null: 2>&1 || true)" = 0 ] && break
  cp settled.png before.png
  sleep 0.1
done

for size in "1 1" "200 150" "639 479" "1000 300" "300 1000" "640 480"; do
  read -r w h <<<"$size"
  xdotool windowsize "$window" "$w" "$h"
  sleep 0.2
  for x in 0 $((w / 2)) $((w - 1)); do
    xdotool mousemove --window "$window" "$x" $((h / 2))
    sleep 0.02
  done
  xdotool key --window "$window" "$quiet_key"
  sleep 0.2
  kill -0 "$pid" 2>/dev/null || { echo "the program ended at $w x $h" >&2; wait_exit "$pid" 0; exit 1; }
done

xdotool mousemove --window "$window" 300 300
wait_for_picture "$window" after.png before.png

xdotool key --window "$window" alt+Return
sleep 0.5
xdotool key --window "$window" alt+Return
sleep 0.5
# With no window manager the X window never leaves 640 x 480, while SDL takes it
# to be as large as the screen; a resize brings the two together again.
xdotool windowsize "$window" 641 481
sleep 0.2
xdotool windowsize "$window" 640 480
xdotool mousemove --window "$window" 200 200 mousemove --window "$window" 300 300
wait_for_picture "$window" after-full-screen.png before.png

if [ "$which" = zigwurm ]; then
  xdotool key --window "$window" Escape 2>/dev/null || true
else
  xdotool mousemove --window "$window" 500 15 mousedown 1
  sleep 0.15
  xdotool mouseup 1 2>/dev/null || true
fi
wait_exit "$pid" 0
pid=
echo "$which survives every window size"
