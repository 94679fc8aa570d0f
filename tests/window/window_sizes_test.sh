#!/usr/bin/env bash
# A program in a window of any size: taken through sizes smaller, narrower and
# wider than the screen and down to 1 x 1, with mouse motion and keys at each,
# and at each must show its picture scaled to fit, until back at 640 x 480 the
# picture is whole again; then through full screen and back. The program must
# then end as usual.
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
# The pointer rests at the window's corner, where the editor's cursor then
# always lies at the picture's, whatever the window's size.
xdotool mousemove --window "$window" 0 0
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

# Only the part of a window on the screen can be taken.
eval "$(xdotool getwindowgeometry --shell "$window")"
read -r screen_width screen_height <<<"$(xdotool getdisplaygeometry)"
visible=$((screen_width - X))x$((screen_height - Y))

# fit W H PLACE: the picture as a window of W x H shows it: scaled to PLACE
# (WIDTHxHEIGHT+X+Y) on black, window pixel d showing picture pixel
# d * 640 / WIDTH. ImageMagick's -sample takes those with all but no offset
# (with none it rounds some down).
fit() {
  local lw lh lx ly
  IFS='x+' read -r lw lh lx ly <<<"$3"
  convert before.png -define sample:offset=0.01 -sample "${lw}x${lh}!" -background black \
    -extent "${1}x$2-$lx-$ly" -crop "$visible+0+0" +repage fitted.png
}

# At each size the window shows its picture once the program has drawn it
# there. 1 x 1 comes after a size with a black corner, so that its one pixel,
# the picture's corner, cannot be the one left over from before.
for size in "200 150 200x150+0+0" "639 479 638x478+0+0" "1000 300 400x300+300+0" \
    "300 1000 300x225+0+387" "1 1 1x1+0+0" "640 480 640x480+0+0"; do
  read -r w h place <<<"$size"
  xdotool windowsize "$window" "$w" "$h"
  for x in 0 $((w / 2)) $((w - 1)); do
    xdotool mousemove --window "$window" "$x" $((h / 2))
  done
  xdotool key --window "$window" "$quiet_key"
  xdotool mousemove --window "$window" 0 0
  fit "$w" "$h" "$place"
  if ! wait_for_picture "$window" shown.png fitted.png; then
    kill -0 "$pid" 2>/dev/null || { echo "the program ended at $w x $h" >&2; wait_exit "$pid" 0; }
    echo "at $w x $h the window does not show the picture at $place" >&2
    exit 1
  fi
done

# Full screen: with no window manager the X window stays 640 x 480, while SDL
# takes it to be as large as the screen and centres the picture there, leaving
# the window's own corner black. A resize brings the two together again.
xdotool key --window "$window" alt+Return
wait_for_pixels "$window" full-screen.png "0 0 0,0,0"
xdotool key --window "$window" alt+Return
xdotool windowsize "$window" 641 481
xdotool windowsize "$window" 640 480
xdotool mousemove --window "$window" 200 200 mousemove --window "$window" 0 0
wait_for_picture "$window" after-full-screen.png before.png

if [ "$which" = zigwurm ]; then
  xdotool key --window "$window" Escape 2>/dev/null || true
else
  xdotool mousemove --window "$window" 500 15 click 1      # Exit; a quick press is enough
fi
wait_exit "$pid" 0
pid=
echo "$which survives every window size"
