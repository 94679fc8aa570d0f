#!/usr/bin/env bash
# The setup screen in a real window, as the desktop menu starts it: player 3
# made the computer at easy with the keys, the speed raised by a click, player
# 4 made the computer at hard with a virtual pad, whose Start starts the game.
# The game has four worms, the two computer ones steering; Escape, a key and
# the screen is back. Escape there ends the program, and the next run shows
# the same choices, kept in the state folder.
#   setup_window_test.sh PADS_DEMO BUILD_DIR
set -euo pipefail
demo=$(realpath "$1")
build=$(realpath "$2")
. "$(dirname "$0")/xvfb.sh"
start_xvfb_in_scratch
cp "$build"/LEV1.DAT "$build"/DIDAZOV.AVI "$build"/SANS.CHR .
blue="0,0,170" lightMagenta="255,85,255" yellow="255,255,85"
trap 'exec 3>&- 2>/dev/null || true; stop_xvfb; [ -z "$pid" ] || kill -9 "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT

# The screen's lines are 20 pixels apart from y = 62, their choices from x =
# 184; the chosen line has a light blue bar behind its choice.
line_y() { echo $((62 + 20 * $1 + 8)); }

# wait_for_setup FILE: the setup screen, its "Player 1" in player 1's colour.
wait_for_setup() {
  for _ in $(seq 150); do
    if import -window "$window" "$1" 2>/dev/null && expect_pixel "$1" 600 470 "$blue" 2>/dev/null &&
      [ "$(count_pixels "$1" 136x16+24+62 85,255,255)" -gt 0 ]; then
      return 0
    fi
    sleep 0.2
  done
  echo "no setup screen in $1" >&2
  return 1
}

start_setup() {
  mkfifo pads
  SDL_AUDIODRIVER=dummy "$demo" --setup <pads >/dev/null 2>setup.err &
  pid=$!
  exec 3>pads
  rm pads
  window=$(wait_for_window zigwurm)
  wait_for_setup setup.png
}

start_setup
# The keys: up from Start to player 3, right three times from nobody to the
# computer at easy.
for _ in 1 2 3 4 5 6; do xdotool key --window "$window" Up; done
for _ in 1 2 3; do xdotool key --window "$window" Right; done
# The mouse: a click on the speed's choice, 100 to 125.
xdotool mousemove --window "$window" 300 "$(line_y 4)" click 1
# The pad, on the screen the arrows: up from the speed to player 4, and A five
# times from nobody to the computer at hard.
echo plug >&3
sleep 0.5
# A press is held for 60 ms; one that follows at once would meet its release
# in one reading of the pad.
echo "press 1 up" >&3
for _ in 1 2 3 4 5; do
  sleep 0.2
  echo "press 1 a" >&3
done
sleep 1
import -window "$window" chosen.png
convert chosen.png -crop 456x100+184+60 +repage chosen-lines.png
state="$HOME/.local/state/zigwurm/setup"
echo "press 1 start" >&3
wait_for_pixels "$window" level.png "2 200 0,255,255"
grep -qx 'player3 computer easy' "$state" || { echo "player 3 not kept as the computer at easy:" >&2; cat "$state" >&2; exit 1; }
grep -qx "player4 computer hard" "$state" || { echo "player 4 not kept as the computer at hard:" >&2; cat "$state" >&2; exit 1; }
grep -qx 'speed 125' "$state" || { echo "the speed not kept at 125" >&2; exit 1; }

# Players 3 and 4 are in the game, and the computer turns them off the lines
# they start on: 3 (60, 8 down) left, 4 (20, 53 up) right.
turned=
for _ in $(seq 50); do
  import -window "$window" game.png
  if [ "$(count_pixels game.png 472x440+0+40 "$lightMagenta")" -gt 0 ] &&
    [ "$(count_pixels game.png 480x440+160+40 "$yellow")" -gt 0 ]; then
    turned=1
    break
  fi
  sleep 0.2
done
[ -n "$turned" ] || { echo "players 3 and 4 did not turn as computer worms do" >&2; exit 1; }

xdotool key --window "$window" Escape
wait_for_pixels "$window" leaving.png "2 200 $blue"
xdotool key --window "$window" space
wait_for_setup again.png
quit_setup "$window" "$pid"
pid=
exec 3>&-

# The next run shows the same choices, with player 4's line chosen again.
start_setup
for _ in 1 2 3 4 5; do xdotool key --window "$window" Up; done
sleep 1
import -window "$window" restarted.png
convert restarted.png -crop 456x100+184+60 +repage restarted-lines.png
differ=$(compare -metric AE chosen-lines.png restarted-lines.png null: 2>&1 || true)
[ "$differ" = 0 ] || { echo "the choices after a restart differ in $differ pixels" >&2; exit 1; }
quit_setup "$window" "$pid"
pid=
echo "setup window test passed"
