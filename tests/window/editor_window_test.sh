#!/usr/bin/env bash
# The editor in a real window: picks colour 12, paints a trail, saves with a
# long press on Save, four clicks and four arrow keys, and leaves with Exit;
# then checks LEV.DAT byte for byte, the exit status and a screenshot taken
# after the save.
set -euo pipefail
leveledit=$(realpath "$1")
. "$(dirname "$0")/xvfb.sh"
start_xvfb_in_scratch

"$leveledit" &
pid=$!
window=$(wait_for_window leveledit)
eval "$(xdotool getwindowgeometry --shell "$window")"
# Scale 1 on a 1024 x 768 screen, centred.
if [ "$X,$Y,$WIDTH,$HEIGHT" != "192,144,640,480" ]; then
  echo "window at $X,$Y size ${WIDTH}x$HEIGHT, expected 192,144 640x480" >&2
  exit 1
fi
xdotool windowfocus --sync "$window"

# press X Y: a click at screen pixel (X, Y) of the editor. The driver hands
# on even the quickest press, so it need not be held.
press() {
  xdotool mousemove --window "$window" "$1" "$2" click 1
}
arrow() {
  xdotool key "$1"
}
lightRed="255,85,85"
scratch=$work/shot.png

# The colour-12 swatch, held until the colour indicator shows light red.
xdotool mousemove --window "$window" 15 15 mousedown 1
wait_for_pixels "$window" "$scratch" "630 10 $lightRed"
xdotool mouseup 1
# A drag from cell (13, 11) to (26, 11), each cell painted before the next move
# (the top row of a cell, above the cursor's tip, shows it).
xdotool mousemove --window "$window" 100 100 mousedown 1
for x in $(seq 100 8 196) 200; do
  xdotool mousemove --window "$window" "$x" 100
  wait_for_pixels "$window" "$scratch" "$((x / 8 * 8 + 1)) 97 $lightRed"
done
xdotool mouseup 1
# Eight quick clicks, each press and release sent back to back: cells (13, 24),
# (15, 24) ... (27, 24).
for x in $(seq 100 16 212); do
  press "$x" 200
done
wait_for_pixels "$window" "$scratch" "209 201 $lightRed"
# Eight clicks each followed at once by a move to another row, as a fast hand
# or a touchpad tap gives them: each paints the cell it clicked, (13, 36),
# (15, 36) ... (27, 36), and none the row the pointer went to.
for x in $(seq 100 16 212); do
  xdotool mousemove --window "$window" "$x" 300 click 1 mousemove --window "$window" "$x" 420
done
wait_for_pixels "$window" "$scratch" "209 297 $lightRed"

# Save, held until the save is under way and then some more: the press is no
# one's start, and player 1's is the next press.
xdotool mousemove --window "$window" 420 15 mousedown 1
for _ in $(seq 300); do
  [ -e LEV.DAT.tmp ] && break
  sleep 0.1
done
sleep 0.3
xdotool mouseup 1
# Once it is up the save asks for player 1's start: the S of "Select".
wait_for_pixels "$window" "$scratch" "3 3 255,255,255"
press 60 400                # player 1: (7, 50)
arrow Up
press 100 200               # player 2: (12, 25)
arrow Right
press 639 479               # player 3: (79, 59)
arrow Down
press 320 240               # player 4: (40, 30)
arrow Left

xdotool mousemove --window "$window" 300 300
shot="$work/after-save.png"
# Once the save is written the editor draws its buttons again.
for _ in $(seq 300); do
  [ -e LEV.DAT ] && break
  sleep 0.1
done
wait_for_pixels "$window" "$shot" "401 25 170,170,170"
import -window root "$shot"
at() { expect_pixel "$shot" $((192 + $1)) $((144 + $2)) "$3"; }
blue="0,0,170" white="255,255,255" grey="170,170,170" cyan="0,170,170"
at 12 20 "$blue"           # the palette box is gone after a save
at 100 100 "$lightRed"     # the painted trail
at 207 100 "$lightRed"
at 208 100 "$blue"
at 4 100 "$cyan"           # the border
at 401 25 "$grey"          # the Save button, drawn again
at 630 10 "$lightRed"      # the colour indicator
prompt_ink=$(convert "$shot" -crop 352x16+192+144 -fill black +opaque white -format '%[fx:int(mean*w*h)]' info:)
if [ "$prompt_ink" -lt 100 ]; then
  echo "no prompt text on the first row ($prompt_ink white pixels)" >&2
  exit 1
fi

press 500 15                # Exit
wait_exit "$pid" 0
pid=

expected="$work/expected.dat"
python3 - "$expected" <<'PY'
import sys
grid = bytearray(54 * 78)
for k in range(12, 26):  # grid (k, 8) is cell (k + 1, 11)
    grid[78 * 7 + k - 1] = 12
for k in range(12, 27, 2):  # grid (k, 21) is cell (k + 1, 24)
    grid[78 * 20 + k - 1] = 12
for k in range(12, 27, 2):  # grid (k, 33) is cell (k + 1, 36)
    grid[78 * 32 + k - 1] = 12
lines = [7, 50, 1, 12, 25, 2, 79, 59, 3, 40, 30, 4]
open(sys.argv[1], "wb").write(bytes(grid) + b"".join(b"%d\r\n" % n for n in lines))
PY
if ! cmp "$expected" LEV.DAT; then
  echo "LEV.DAT differs from the expected level" >&2
  exit 1
fi
if [ -e LEV.DAT.tmp ]; then
  echo "the temporary file was left behind" >&2
  exit 1
fi
echo "editor window test passed"
