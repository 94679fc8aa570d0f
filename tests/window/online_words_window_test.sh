#!/usr/bin/env bash
# What an online session says in its windows, as players see it: the joining
# machine's title says whom it steers and that the host starts the game, and
# its chart names the other machines; the host's title lists who joined; with
# the joiner killed in a game and started again, the host says that player 2
# is away, then back; with the host killed in a game, the joiner counts down
# its wait, then says the host is lost for at least 3 s before it ends with
# status 200. A join where
# nobody hosts says why in a box, there being no window yet.
#   online_words_window_test.sh ZIGWURM BUILD_DIR [SCREENSHOTS_DIR]
set -euo pipefail
zigwurm=$(realpath "$1")
build=$(realpath "$2")
shots=${3:+$(realpath "$3")}
. "$(dirname "$0")/xvfb.sh"
XVFB_SCREEN=1400x600x24 start_xvfb_in_scratch
cp "$build"/LEV*.DAT "$build"/DIDAZOV.AVI "$build"/SANS.CHR .
blue="0,0,170" lightRed="255,85,85" cyan="0,255,255" white="255,255,255" yellow="255,255,85"
port=$(( 20000 + $$ % 20000 ))
fail() { echo "$*" >&2; exit 1; }

SDL_AUDIODRIVER=dummy "$zigwurm" --host "$port" --sound 0 --computer 1 2>host.err >/dev/null &
pid=$!
joiner_pid=
trap 'stop_xvfb; kill -9 $pid $joiner_pid 2>/dev/null || true; rm -rf "$work"' EXIT
host=$(wait_for_window zigwurm)
# Before anyone joins the host says how to.
wait_for_pixels "$host" host-title.png "320 150 $lightRed" "320 384 $white"
SDL_AUDIODRIVER=dummy "$zigwurm" --join "127.0.0.1:$port" --sound 0 2>join.err >/dev/null &
joiner_pid=$!
joiner=$(wait_for_window_of "$joiner_pid")
xdotool windowmove "$host" 0 0 windowmove "$joiner" 700 0

# The joiner's words lie over the title's prompt, the whole width, the line of
# its player in that player's colour.
wait_for_pixels "$joiner" join-title.png "320 150 $lightRed" "0 344 $white" "639 344 $white"
[ "$(count_pixels join-title.png 640x8+0+350 "$lightRed")" -gt 100 ] || fail "no words in player 2's colour"
# The chart's block of player 1 names another machine, where the chart of one
# keyboard has nothing between player 1's W and player 2's [.
[ "$(count_pixels join-title.png 40x16+56+288 "$white")" -gt 30 ] || fail "player 1's block names no other machine"
# The host's list names player 2, in its colour, once it is at its title.
wait_for_count "$host" host-title.png 640x8+0+402 "$lightRed" 100 || fail "the host lists no player 2"
[ -n "$shots" ] && cp join-title.png "$shots/online-joining-machine-title.png" &&
  cp host-title.png "$shots/online-host-list-of-machines.png"

xdotool windowfocus --sync "$host" key --window "$host" 2
wait_for_pixels "$joiner" join-game.png "2 200 $cyan"
# The joiner dies in the game: once the host lets it go, its player is away,
# said in that player's colour. Started again, it comes back to its player,
# and the host's window says so a while, then nothing.
kill -9 "$joiner_pid"
wait "$joiner_pid" 2>/dev/null || true
# The words' line, where a worm seldom is.
words=136x8+252+442
wait_for_count "$host" host-away.png "$words" "$lightRed" 50 || fail "the host never said player 2 is away"
away=$(count_pixels host-away.png "$words" "$lightRed")
SDL_AUDIODRIVER=dummy "$zigwurm" --join "127.0.0.1:$port" --sound 0 --computer 1 2>join.err >/dev/null &
joiner_pid=$!
joiner=$(wait_for_window_of "$joiner_pid")
xdotool windowmove --sync "$joiner" 700 0
for _ in $(seq 200); do grep -q "this machine plays player 2 again" join.err && break; sleep 0.05; done
grep -q "this machine plays player 2 again" join.err || fail "it never came back: $(cat join.err)"
# Another line of as many letters, in the same colour.
back=
for _ in $(seq 20); do
  import -window "$host" host-back.png
  n=$(count_pixels host-back.png "$words" "$lightRed")
  [ "$n" -gt 50 ] && [ "$n" -ne "$away" ] && { back=$n; break; }
  sleep 0.1
done
[ -n "$back" ] || fail "the host never said player 2 is back"
[ -n "$shots" ] && cp host-away.png "$shots/online-player-away.png" && cp host-back.png "$shots/online-player-back.png"
sleep 3.5
import -window "$host" host-on.png
[ "$(count_pixels host-on.png "$words" "$lightRed")" -lt 50 ] || fail "player 2 is still said to be back"
# The host is gone without a word: the joiner counts down its wait for it.
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
pid=
wait_for_count "$joiner" join-wait.png 640x8+0+442 "$yellow" 50 || fail "the joiner never said it waits for the host"
# Then the host is lost, said in the window for at least 3 s.
wait_for_count "$joiner" join-lost.png 640x8+0+222 "$yellow" 50 || fail "the joiner never said its host is lost"
[ -n "$shots" ] && cp join-wait.png "$shots/online-waiting-for-the-host.png" &&
  cp join-lost.png "$shots/online-host-lost.png"
sleep 3
import -window "$joiner" join-still.png
[ "$(count_pixels join-still.png 640x8+0+222 "$yellow")" -gt 50 ] || fail "the lost host's words went within 3 s"
wait_exit "$joiner_pid" 200
joiner_pid=
grep -q "the host is lost" join.err || fail "no line on stderr: $(cat join.err)"

# Nobody hosts: no window comes, so the reason comes in a box.
SDL_AUDIODRIVER=dummy "$zigwurm" --join "127.0.0.1:$port" --sound 0 2>nobody.err >/dev/null &
joiner_pid=$!
box=$(wait_for_box "zigwurm cannot start") || fail "no box: $(cat nobody.err)"
xdotool windowfocus --sync "$box" key Return
wait_exit "$joiner_pid" 200
joiner_pid=
grep -q "cannot join" nobody.err || fail "no line on stderr: $(cat nobody.err)"
echo "online words window test passed"
