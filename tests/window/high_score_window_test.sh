#!/usr/bin/env bash
# A game from the setup screen whose score enters the table, in a real window.
# Player 1 alone, a person on the keys who presses none, plays a level whose
# only free cells are a corridor two cells high ahead of its start, so the
# first food can only be there: the worm eats it before the wall, five times
# over. After the final scores the name typed goes into the table, which the
# setup screen shows and zigwurm --scores prints.
#   high_score_window_test.sh ZIGWURM LEVELMAKE BUILD_DIR
set -euo pipefail
zigwurm=$(realpath "$1")
levelmake=$(realpath "$2")
build=$(realpath "$3")
. "$(dirname "$0")/xvfb.sh"
start_xvfb_in_scratch
cp "$build"/DIDAZOV.AVI "$build"/SANS.CHR .
export XDG_DATA_HOME="$work/data"
blue="0,0,170"

{
  echo "; A corridor on rows 20 and 21, from column 12 to the right wall."
  wall=$(printf '#%.0s' $(seq 78))
  corridor="##########$(printf '.%.0s' $(seq 68))"
  for row in $(seq 0 53); do
    if [ "$row" = 16 ] || [ "$row" = 17 ]; then echo "$corridor"; else echo "$wall"; fi
  done
  printf '12 20 2\n60 41 4\n60 8 3\n20 53 1\n'
} >lev1.txt
"$levelmake" . lev1.txt

mkdir -p "$HOME/.local/state/zigwurm"
printf 'zigwurm setup 1\nplayer1 person\nplayer2 nobody\nplayer3 nobody\nplayer4 nobody\nspeed 400\nlevels\nmusic 0\nmode local\njoin\n' \
  >"$HOME/.local/state/zigwurm/setup"

SDL_AUDIODRIVER=dummy "$zigwurm" --setup >/dev/null 2>setup.err &
pid=$!
window=$(wait_for_window zigwurm)
wait_for_pixels "$window" setup.png "600 470 $blue"
xdotool key --window "$window" Return
# The final scores: "Player 1 Score:" in player 1's colour, no arena, and no
# setup screen's Start button.
scores=
for _ in $(seq 150); do
  if import -window "$window" scores.png 2>/dev/null && expect_pixel scores.png 2 200 "$blue" 2>/dev/null &&
    expect_pixel scores.png 190 232 "$blue" 2>/dev/null &&
    [ "$(count_pixels scores.png 640x30+0+60 85,255,255)" -gt 0 ]; then
    scores=1
    break
  fi
  sleep 0.2
done
[ -n "$scores" ] || { echo "no final scores" >&2; exit 1; }
xdotool key --window "$window" space
# The name's field, framed in light grey.
wait_for_pixels "$window" name.png "168 240 170,170,170" "300 228 170,170,170"
xdotool key --window "$window" --delay 80 shift+a n n a space shift+l e e
sleep 0.5
import -window "$window" name.png
xdotool key --window "$window" Return
sleep 1
import -window "$window" table.png
listing=$("$zigwurm" --scores)
echo "$listing" | grep -q "Anna Lee" || { echo "the table holds no Anna Lee:" >&2; echo "$listing" >&2; exit 1; }
echo "$listing" | grep -q "400 %" || { echo "the score is not marked as played at 400 %:" >&2; echo "$listing" >&2; exit 1; }
quit_setup "$window" "$pid"
pid=
if [ -n "${SCREENSHOTS:-}" ]; then cp name.png table.png "$SCREENSHOTS"/; fi
echo "high score window test passed"
