#!/usr/bin/env bash
# A level designer's loop in real windows: leveledit mylevels/LEV1.DAT starts
# an empty arena in a window named after it, says how it is used, paints,
# saves there with the starts marked and says so; opened again it shows the
# walls; zigwurm --levels mylevels plays them; zigwurm --level 2 begins at
# LEV2.DAT; and moved keys change the title's key chart and nothing else.
#   level_loop_test.sh ZIGWURM LEVELEDIT BUILD_DIR
set -euo pipefail
zigwurm=$(realpath "$1")
leveledit=$(realpath "$2")
build=$(realpath "$3")
. "$(dirname "$0")/xvfb.sh"
start_xvfb_in_scratch
cp "$build"/LEV1.DAT "$build"/LEV2.DAT "$build"/DIDAZOV.AVI "$build"/SANS.CHR .
mkdir mylevels
export SDL_AUDIODRIVER=dummy
lightRed="255,85,85" blue="0,0,170" white="255,255,255"

# The editor on a level of its own naming: the arena starts empty, the title
# names the file, and the prompt row says how to use it until the first press.
"$leveledit" mylevels/LEV1.DAT &
pid=$!
window=$(wait_for_window "leveledit - mylevels/LEV1.DAT")
xdotool windowfocus --sync "$window"
# The first pass's buttons come after the help line.
wait_for_pixels "$window" shot.png "104 100 $blue" "401 25 170,170,170"
if [ "$(count_pixels shot.png 8x16+48+0 "$white")" -eq 0 ]; then
  echo "no help line on the prompt row" >&2
  exit 1
fi
press() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
# Light red, then cells (13, 11) and (26, 11).
xdotool mousemove --window "$window" 15 15 mousedown 1
wait_for_pixels "$window" shot.png "630 10 $lightRed"
xdotool mouseup 1
if [ "$(count_pixels shot.png 352x16+40+0 "$white")" -ne 0 ]; then
  echo "the help line stays after the first press" >&2
  exit 1
fi
press 100 100
press 200 100
wait_for_pixels "$window" shot.png "97 97 $lightRed" "201 97 $lightRed"
# Save, held until it is under way and then some more: no one's start. Then
# four clicks and arrows, each start marked in its player's colour on the
# cell its worm starts in, one column left of and one row below the one
# clicked. Player 1 runs along an empty row for a second or more.
xdotool mousemove --window "$window" 420 15 mousedown 1
for _ in $(seq 300); do
  [ -e mylevels/LEV1.DAT.tmp ] && break
  sleep 0.1
done
sleep 0.3
xdotool mouseup 1
wait_for_pixels "$window" shot.png "3 3 $white"  # the S of "Select starting position"
press 100 300
wait_for_pixels "$window" shot.png "95 304 85,255,255"  # player 1's mark on cell (12, 37)
xdotool key Right
press 100 200
xdotool key Right
press 320 240
xdotool key Left
press 500 400
xdotool key Up
xdotool mousemove --window "$window" 300 400
# "Saved as mylevels/LEV1.DAT." takes 27 columns of the prompt row from column
# 7; the palette, the buttons and the arena without marks are back.
saved=
for _ in $(seq 150); do
  if [ -e mylevels/LEV1.DAT ] && import -window "$window" shot.png 2>/dev/null &&
    [ "$(count_pixels shot.png 8x16+256+0 "$white")" -gt 0 ] &&
    [ "$(count_pixels shot.png 136x16+264+0 "$white")" -eq 0 ]; then
    saved=1
    break
  fi
  sleep 0.2
done
if [ -z "$saved" ]; then
  echo "the prompt row does not say the level was saved as mylevels/LEV1.DAT" >&2
  exit 1
fi
wait_for_pixels "$window" shot.png "15 15 $lightRed" "401 25 170,170,170" "95 304 $blue" "95 208 $blue"
press 500 15  # Exit
wait_exit "$pid" 0
pid=
python3 - <<'PY'
level = open("mylevels/LEV1.DAT", "rb").read()
walls = [i for i in range(54 * 78) if level[i]]
# grid (12, 8) and (25, 8): cells (13, 11) and (26, 11)
assert walls == [78 * 7 + 11, 78 * 7 + 24], walls
starts = level[4212:].decode().split("\r\n")
assert starts == ["12", "37", "2", "12", "25", "2", "40", "30", "4", "62", "50", "1", ""], starts
PY
ls mylevels >listing.txt
if [ "$(cat listing.txt)" != "LEV1.DAT" ]; then
  echo "mylevels holds $(tr '\n' ' ' <listing.txt)" >&2
  exit 1
fi

# Opened again, it shows its walls.
"$leveledit" mylevels/LEV1.DAT &
pid=$!
window=$(wait_for_window "leveledit - mylevels/LEV1.DAT")
xdotool windowfocus --sync "$window"
wait_for_pixels "$window" shot.png "97 97 $lightRed" "201 97 $lightRed" "150 97 $blue"
press 500 15
wait_exit "$pid" 0
pid=

# play LABEL CHECKS... -- ARGS...: zigwurm through the menu and the title to
# a game of two, whose level screen must show the given pixels, then out
# again; the title is kept as LABEL-title.png.
play() {
  local label=$1
  shift
  local checks=()
  while [ "$1" != -- ]; do
    checks+=("$1")
    shift
  done
  shift
  "$zigwurm" "$@" >/dev/null &
  pid=$!
  window=$(wait_for_window zigwurm)
  wait_for_pixels "$window" shot.png "600 400 0,0,150"
  xdotool key --window "$window" 0
  wait_for_pixels "$window" "$label-title.png" "600 400 $blue" "320 150 $lightRed"
  xdotool key --window "$window" 2
  wait_for_pixels "$window" shot.png "2 200 0,255,255" "${checks[@]}"
  leave_game "$window" "$pid"
  pid=
}

# The level pack: its LEV1.DAT, not the one in the current folder.
play pack "97 97 $lightRed" "201 97 $lightRed" -- --levels mylevels

# --level 2: a wall of LEV2.DAT's that LEV1.DAT does not have.
read -r x y rgb < <(python3 - <<'PY'
ega = [(0, 0, 170), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170), (170, 85, 0),
       (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85), (85, 255, 255), (255, 85, 85),
       (255, 85, 255), (255, 255, 85), (255, 255, 255)]
one, two = open("LEV1.DAT", "rb").read(), open("LEV2.DAT", "rb").read()
i = next(i for i in range(54 * 78) if two[i] not in (0, 1, 2, 3) and one[i] == 0)
k, j = i % 78 + 1, i // 78 + 1
print(8 * (k + 1) - 4, 8 * (j + 3) + 12, ",".join(map(str, ega[two[i]])))
PY
)
play second "$x $y $rgb" -- --level 2

# Moved keys: the chart's three rows differ, the rest of the title does not.
cat >moved.toml <<'TOML'
[player1]
up = "I"
left = "J"
right = "L"
down = "K"
TOML
play moved -- --config moved.toml
# differ_in GEOMETRY: the pixels that the two titles differ in there.
differ_in() {
  convert second-title.png -crop "$1" +repage second-part.png
  convert moved-title.png -crop "$1" +repage moved-part.png
  compare -metric AE second-part.png moved-part.png null: 2>&1 || true
}
for part in 640x288+0+0 640x144+0+336; do
  if [ "$(differ_in "$part")" != 0 ]; then
    echo "the title with moved keys differs outside the key chart ($part)" >&2
    exit 1
  fi
done
if [ "$(differ_in 640x48+0+288)" = 0 ]; then
  echo "the title's key chart does not show the moved keys" >&2
  exit 1
fi
echo "level loop test passed"
