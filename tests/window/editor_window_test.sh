#!/usr/bin/env bash
# The editor in a real window: picks colour 12, paints a trail, saves with four
# clicks and four arrow keys, and leaves with Exit; then checks LEV.DAT byte for
# byte, the exit status and a screenshot taken after the save.
set -euo pipefail
leveledit=$(realpath "$1")
. "$(dirname "$0")/xvfb.sh"
start_xvfb
work=$(mktemp -d)
trap 'kill "$XVFB_PID" 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"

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

# press X Y: the left button goes down at screen pixel (X, Y) of the editor and
# stays down a moment, as a person's click does.
press() {
  xdotool mousemove --window "$window" "$1" "$2" mousedown 1
  sleep 0.15
  xdotool mouseup 1
  sleep 0.15
}
arrow() {
  xdotool key "$1"
  sleep 0.15
}

press 15 15                 # the colour-12 swatch
xdotool mousemove --window "$window" 100 100 mousedown 1
for x in $(seq 104 4 200); do
  xdotool mousemove --window "$window" "$x" 100
  sleep 0.01
done
xdotool mouseup 1           # cells (13, 11) to (26, 11) painted
sleep 0.15

press 420 15                # Save; still held, it is player 1's position (52, 1)
arrow Up
press 100 200               # player 2: (12, 25)
arrow Right
press 639 479               # player 3: (79, 59)
arrow Down
press 320 240               # player 4: (40, 30)
arrow Left

xdotool mousemove --window "$window" 300 300
sleep 0.3
shot="$work/after-save.png"
import -window root "$shot"
at() { expect_pixel "$shot" $((192 + $1)) $((144 + $2)) "$3"; }
blue="0,0,170" lightRed="255,85,85" white="255,255,255" grey="170,170,170" cyan="0,170,170"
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

expected="$work/expected.dat"
python3 - "$expected" <<'PY'
import sys
grid = bytearray(54 * 78)
for k in range(12, 26):  # grid (k, 8) is cell (k + 1, 11)
    grid[78 * 7 + k - 1] = 12
lines = [52, 1, 1, 12, 25, 2, 79, 59, 3, 40, 30, 4]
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
