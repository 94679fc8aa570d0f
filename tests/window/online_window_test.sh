#!/usr/bin/env bash
# Two machines in two windows on one display, as a new player would try it:
# one hosts (--host), one joins (--join 127.0.0.1), each with its computer
# worm. The host types 2 on its title; both show the game; Escape on the host
# ends it for both, whose final scores must be the same picture; a key on the
# host leaves them for both, and Escape on the host's title ends both, each
# with status 0, each recording the same game.
#   online_window_test.sh ZIGWURM BUILD_DIR
set -euo pipefail
zigwurm=$(realpath "$1")
build=$(realpath "$2")
. "$(dirname "$0")/xvfb.sh"
# Room for both windows side by side, so that neither hides the other.
XVFB_SCREEN=1400x600x24 start_xvfb_in_scratch
cp "$build"/LEV*.DAT "$build"/DIDAZOV.AVI "$build"/SANS.CHR .
blue="0,0,170" lightRed="255,85,85" cyan="0,255,255"
port=$(( 20000 + $$ % 20000 ))

SDL_AUDIODRIVER=dummy "$zigwurm" --host "$port" --sound 0 --computer 1 --record host.zwr 2>host.err >/dev/null &
pid=$!
host=$(wait_for_window zigwurm)
wait_for_pixels "$host" host-title.png "600 400 $blue" "320 150 $lightRed"
SDL_AUDIODRIVER=dummy "$zigwurm" --join "127.0.0.1:$port" --sound 0 --computer 1 --record join.zwr 2>join.err >/dev/null &
joiner_pid=$!
trap 'stop_xvfb; kill -9 $pid $joiner_pid 2>/dev/null || true; rm -rf "$work"' EXIT
joiner=$(wait_for_window_of "$joiner_pid")
xdotool windowmove "$host" 0 0 windowmove "$joiner" 700 0
wait_for_pixels "$joiner" join-title.png "600 400 $blue" "320 150 $lightRed"
for _ in $(seq 100); do
  grep -q "joined as player 2" host.err && break
  sleep 0.1
done
grep -q "joined as player 2" host.err || { echo "the host never saw player 2 join: $(cat host.err)" >&2; exit 1; }

xdotool windowfocus --sync "$host" key --window "$host" 2
wait_for_pixels "$host" host-game.png "2 200 $cyan"
wait_for_pixels "$joiner" join-game.png "2 200 $cyan"
sleep 2
xdotool key --window "$host" Escape
wait_for_pixels "$host" host-final.png "2 200 $blue"
wait_for_pixels "$joiner" join-final.png "2 200 $blue"
# The final scores are one picture: the same game on both machines.
wait_for_picture "$joiner" join-final.png host-final.png
xdotool key --window "$host" space
wait_for_pixels "$host" host-title.png "320 150 $lightRed"
wait_for_pixels "$joiner" join-title.png "320 150 $lightRed"
xdotool key --window "$host" Escape 2>/dev/null || true
wait_exit "$pid" 0
pid=
wait_exit "$joiner_pid" 0
grep -q "the host ended the session" join.err || { echo "the joiner did not say why it ended: $(cat join.err)" >&2; exit 1; }
[ "$(tail -c +14 host.zwr | md5sum)" = "$(tail -c +14 join.zwr | md5sum)" ] ||
  { echo "the recordings differ past their seeds" >&2; exit 1; }
echo "online window test passed"
