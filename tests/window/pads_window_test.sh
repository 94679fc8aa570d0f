#!/usr/bin/env bash
# A four-player game in a real window at a tenth of the speed: players 1 and 2
# on virtual pads, player 3 on the arrows, player 4 on keys that the
# configuration file moved to I, J, K and L. The pads choose the music device,
# end the game, leave the final scores and the program; one is unplugged
# mid-game and another takes its number. F12 writes the picture: in the game it
# shows all four turns, on the final scores it equals the window. In the
# editor the shot leaves out the mouse cursor. The title names each shot for a
# few seconds. A bad settings file ends the
# game before its window.
#   pads_window_test.sh PADS_DEMO LEVELEDIT BUILD_DIR
set -euo pipefail
demo=$(realpath "$1")
leveledit=$(realpath "$2")
build=$(realpath "$3")
. "$(dirname "$0")/xvfb.sh"
start_xvfb
work=$(mktemp -d)
pid=
trap 'exec 3>&- 2>/dev/null || true; [ -z "$pid" ] || kill "$pid" 2>/dev/null || true; stop_xvfb; rm -rf "$work"' EXIT
cd "$work"
cp "$build"/LEV1.DAT "$build"/DIDAZOV.AVI "$build"/SANS.CHR .

# Each worm has left the line it started on, as its player turned it: player 1
# (start 20, 20 right) down, 2 (60, 41 left) up, 3 (60, 8 down) left, 4 (20, 53
# up) right. Below the status bar only. At a tenth of the speed each has some
# seven seconds before it meets a wall.
all_turned() {
  [ "$(count_pixels "$1" 640x304+0+176 85,255,255)" -gt 0 ] &&
    [ "$(count_pixels "$1" 640x296+0+40 255,85,85)" -gt 0 ] &&
    [ "$(count_pixels "$1" 472x440+0+40 255,85,255)" -gt 0 ] &&
    [ "$(count_pixels "$1" 480x440+160+40 255,255,85)" -gt 0 ]
}

# titled WINDOW TITLE: the window has that title within ten seconds.
titled() {
  local now
  for _ in $(seq 100); do
    now=$(xdotool getwindowname "$1" 2>/dev/null || true)
    [ "$now" = "$2" ] && return 0
    sleep 0.1
  done
  echo "the window's title is '$now', expected '$2'" >&2
  return 1
}

# new_shot PREFIX: waits for a new F12 picture and prints its name.
new_shot() {
  local name
  for _ in $(seq 100); do
    name=$(ls -t "$1"-*.png 2>/dev/null | head -n 1 || true)
    if [ -n "$name" ] && ! grep -qxF "$name" taken 2>/dev/null; then
      sleep 0.2  # written in one go, but give the writer its close
      echo "$name" >>taken
      echo "$name"
      return 0
    fi
    sleep 0.1
  done
  echo "F12 wrote no $1-*.png" >&2
  return 1
}

cat >zigwurm.toml <<'TOML'
speed = 10
[player4]
up = "I"
left = "J"
down = "K"
right = "L"
TOML

# A bad settings file: one line, status 2, no window.
printf '[player1]\nup = "W"\nleft = "Escape"\n' >bad.toml
status=0
without_display "$demo" --config bad.toml </dev/null >/dev/null 2>bad.txt || status=$?
if [ "$status" != 2 ] || [ "$(cat bad.txt)" != 'zigwurm: bad.toml:3: player1.left: "Escape" ends the game and cannot steer' ]; then
  echo "a bad settings file gave status $status and: $(cat bad.txt)" >&2
  exit 1
fi

mkfifo pads
SDL_AUDIODRIVER=dummy "$demo" --config zigwurm.toml <pads >/dev/null &
pid=$!
exec 3>pads
window=$(wait_for_window zigwurm)
xdotool windowfocus --sync "$window"
echo plug >&3
echo plug >&3

wait_for_pixels "$window" menu.png "600 400 0,0,150"
echo "press 1 a" >&3                              # device 1, SDL's dummy output
wait_for_pixels "$window" title.png "320 150 255,85,85"
xdotool key --window "$window" 4
wait_for_pixels "$window" level.png "2 200 0,255,255"
echo "press 1 down" >&3
echo "press 2 up" >&3
xdotool key --window "$window" Left
xdotool key --window "$window" l
turned=
for _ in $(seq 100); do
  import -window "$window" game.png 2>/dev/null || continue
  if all_turned game.png; then
    turned=1
    break
  fi
  sleep 0.2
done
[ -n "$turned" ] || { echo "not every worm turned" >&2; exit 1; }
xdotool key --window "$window" F12
in_game=$(new_shot zigwurm)
titled "$window" "zigwurm - saved $in_game"
echo "unplug 2" >&3                               # mid-game: player 2's pad goes,
echo plug >&3                                     # and pad 3 takes its number
if ! all_turned "$in_game" || [ "$(identify -format %wx%h "$in_game")" != 640x480 ]; then
  echo "$in_game is not the game of four turned worms" >&2
  exit 1
fi
cp "$in_game" "$build/pads-window-game.png"  # for a person to look at

echo "press 1 back" >&3                           # Escape: the final scores
wait_for_pixels "$window" scores.png "2 200 0,0,170"
xdotool key --window "$window" F12
scores=$(new_shot zigwurm)
titled "$window" "zigwurm - saved $scores"
wait_for_picture "$window" scores-window.png "$scores"
titled "$window" zigwurm                          # for a few seconds only
echo "press 3 a" >&3                              # back to the title
wait_for_picture "$window" title-again.png title.png
echo "press 1 back" >&3                           # and out
wait_exit "$pid" 0
pid=

"$leveledit" &
pid=$!
window=$(wait_for_window leveledit)
xdotool windowfocus --sync "$window"
xdotool mousemove --window "$window" 300 300
wait_for_pixels "$window" editor.png "600 400 0,0,170"
xdotool key --window "$window" F12
editor=$(new_shot leveledit)
titled "$window" "leveledit - saved $editor"
import -window "$window" editor-window.png
# Only the cursor's 16 x 16 pixels differ: the shot has the arena beneath it.
differ=$(compare -metric AE "$editor" editor-window.png null: 2>&1 || true)
under=$(convert "$editor" -crop 16x16+300+300 +repage -format %k info:)
if [ "$differ" -lt 1 ] || [ "$differ" -gt 256 ] || [ "$under" != 1 ]; then
  echo "the editor's shot differs from its window in $differ pixels, $under colours under the cursor" >&2
  exit 1
fi
titled "$window" leveledit
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=
echo "pads window test passed"
