#!/usr/bin/env bash
# How long a player's machine that died in a game takes to play its player
# again once it is started anew: from its start to its line "this machine
# plays player 2 again", through its join, its title, and its catch-up with
# the game so far. Two machines of the test build's net_peer over loopback at
# the pace of a window, in a game of four whose computer worms steer hard
# (three at the host, the joiner's at the joiner), the joiner killed 1 s,
# 10 s and 30 s into the game (or as the ages given), then started again with
# its runtime folder. A game whose worms all died before then, as they do
# within a minute or so, gives no figure: the catch-up of longer games is
# bench_watch_game's.
#   bench/rejoin_bench.sh BUILD_DIR [seconds...]
set -euo pipefail
build=$(realpath "$1")
shift
ages=("${@:-1 10 30}")
read -r -a ages <<<"${ages[*]}"
peer=$build/tests/net_peer
[ -x "$peer" ] || { echo "$peer is missing: build with -DZIGWURM_TESTS=ON" >&2; exit 1; }
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
pids=()
finish() {
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

for age in "${ages[@]}"; do
  run=$work/$age
  mkdir -p "$run/host" "$run/join" "$run/runtime"
  cp "$root"/data/* "$run/host/"
  cp "$root/data/DIDAZOV.AVI" "$run/join/"
  port=$(( 30000 + RANDOM % 20000 ))
  (cd "$run/host" && SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR=$run/runtime-host \
     exec "$peer" --await 1 --players 4 --games 1 --game-seconds $(( age + 30 )) --limit $(( age + 120 )) \
       --real-pace 1 -- --host "$port" --sound 0 --computer 1,3,4 --skill hard 2>host.err >/dev/null) &
  pids+=($!)
  sleep 0.5
  (cd "$run/join" && SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR=$run/runtime \
     exec "$peer" --vanish-after $(( age * 1000 )) --limit $(( age + 60 )) --real-pace 1 -- \
       --join "127.0.0.1:$port" --sound 0 --computer 1 --skill hard 2>first.err >/dev/null) &
  # Its SIGKILL is the point: the shell need not say so.
  wait $! 2>/dev/null || true
  if ! grep -q "joined" "$run/join/first.err" || grep -q "the host ended the session" "$run/join/first.err"; then
    echo "killed ${age} s into the game: the game had ended by then; no figure ($(tail -n 1 "$run/join/first.err"))" >&2
    for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
    wait "${pids[@]}" 2>/dev/null || true
    pids=()
    continue
  fi
  start=$(now_ms)
  (cd "$run/join" && SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR=$run/runtime \
     exec "$peer" --limit 120 --real-pace 1 -- --join "127.0.0.1:$port" --sound 0 --computer 1 --skill hard \
       2>again.err >/dev/null) &
  pids+=($!)
  playing=
  for _ in $(seq 12000); do
    if grep -q "plays player 2 again" "$run/join/again.err" 2>/dev/null; then playing=$(now_ms); break; fi
    sleep 0.005
  done
  if [ -z "$playing" ]; then
    echo "killed ${age} s into the game: it never played again" >&2
    cat "$run/host/host.err" "$run/join/again.err" >&2
    exit 1
  else
    printf 'killed %4d s into the game: playing again %5d ms after its start\n' "$age" $(( playing - start ))
  fi
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  wait "${pids[@]}" 2>/dev/null || true
  pids=()
done
