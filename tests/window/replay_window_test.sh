#!/usr/bin/env bash
# Record and replay in a real window under Xvfb: a two-player game played with
# xdotool and --record, then --replay of the file must show the very same final
# scores, pixel for pixel, and end by itself with status 0; --timedemo of it
# prints its figures. A file that cannot be written, or is no replay, is one
# line on stderr and status 2, with no window.
set -euo pipefail
zigwurm=$(realpath "$1")
data=$(realpath "$2")
. "$(dirname "$(realpath "$0")")/xvfb.sh"
start_xvfb_in_scratch
cp "$data"/LEV*.DAT "$data"/DIDAZOV.AVI "$data"/SANS.CHR .

fail() {
  echo "replay window test: $*" >&2
  exit 1
}

# The recording: a person's game.
SDL_AUDIODRIVER=dummy "$zigwurm" --record game.zwr >/dev/null 2>stderr.txt &
pid=$!
window=$(wait_for_window zigwurm) || fail "no window; stderr: $(cat stderr.txt)"
wait_for_pixels "$window" menu.png "600 400 0,0,150"
xdotool key --window "$window" 0
wait_for_pixels "$window" title.png "320 150 255,85,85"
xdotool key --window "$window" 2
wait_for_pixels "$window" level.png "2 200 0,255,255"
# Both players steer while the game runs: the keys land on whatever tick.
for key in s bracketleft a Return d apostrophe; do
  xdotool key --window "$window" "$key"
  sleep 0.15
done
xdotool key --window "$window" Escape
wait_for_pixels "$window" scores.png "2 200 0,0,170"
xdotool key --window "$window" space
wait_for_pixels "$window" title-again.png "320 150 255,85,85"
xdotool key --window "$window" Escape 2>/dev/null || true
wait_exit "$pid" 0 || fail "the recording run; stderr: $(cat stderr.txt)"
pid=
# The window went with the press, before its release: a key held down in the
# server would reach the next window as a press of its own.
xdotool keyup Escape

# The replay, without the level files: the same final scores, then the end.
mkdir levels && mv LEV*.DAT levels/
SDL_AUDIODRIVER=dummy "$zigwurm" --replay game.zwr >/dev/null 2>stderr.txt &
pid=$!
window=$(wait_for_window zigwurm) || fail "no replay window; stderr: $(cat stderr.txt)"
wait_for_picture "$window" replay-scores.png scores.png || fail "the replay's final scores differ"
wait_exit "$pid" 0 || fail "the replay did not end by itself; stderr: $(cat stderr.txt)"
pid=
[ ! -s stderr.txt ] || fail "the replay wrote '$(cat stderr.txt)'"

# The timedemo: its figures and each game's scores, nothing else.
SDL_AUDIODRIVER=dummy "$zigwurm" --timedemo game.zwr >timedemo.txt 2>stderr.txt || fail "timedemo status $?"
grep -qE '^[0-9]+ ticks in [0-9]+\.[0-9]{3} s: [0-9]+ ticks a second$' timedemo.txt || fail "timedemo printed '$(cat timedemo.txt)'"
grep -qE '^game 1: [0-9]+ [0-9]+$' timedemo.txt || fail "timedemo printed '$(cat timedemo.txt)'"

# expect_refusal TEXT ARGUMENT...: status 2, that one line, no window.
expect_refusal() {
  local text=$1 status=0
  shift
  without_display "$zigwurm" "$@" >/dev/null 2>stderr.txt || status=$?
  [ "$status" = 2 ] || fail "$* ended with status $status"
  printf '%s\n' "$text" >expected.txt
  cmp -s expected.txt stderr.txt || fail "$* wrote '$(cat stderr.txt)', expected '$text'"
}
expect_refusal "zigwurm: no/folder/game.zwr: No such file or directory" --record no/folder/game.zwr
expect_refusal "zigwurm: DIDAZOV.AVI: not a replay file" --replay DIDAZOV.AVI
head -c 100 game.zwr >cut.zwr
expect_refusal "zigwurm: cut.zwr: cut short before its first game" --timedemo cut.zwr
echo "replay window test passed"
