#!/usr/bin/env bash
# Three zigwurm machines, each a net_peer process in a network namespace of
# its own, joined through a bridge in a fourth by veth pairs whose machine
# ends drop 5 % of what they send: the host and two joiners play games of
# computer worms, and all three record the same games.
# Usage: namespaces_test.sh NET_PEER REPLAY_GAMES_EQUAL DATA_DIR
# Needs root, ip and nft; exits 77 (skipped) without root.
set -euo pipefail
peer=$1 games_equal=$2 data=$3

if [ "$(id -u)" -ne 0 ]; then
  echo "needs root for network namespaces: skipped"
  exit 77
fi

# Names unique to this run, within the 15 characters of an interface's; each
# machine's namespace names its end of the link too.
hub=zwx$$
machines=(host join1 join2)
spaces=(zwh$$ zwa$$ zwb$$)
# Documentation addresses, which no real network uses; they live only in
# these namespaces.
host_address=192.0.2.1
port=26163
work=$(mktemp -d)
pids=()

cleanup() {
  # A second signal must not cut the cleaning short.
  trap '' INT TERM
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  for ns in "${spaces[@]}" "$hub"; do ip netns del "$ns" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

ip netns add "$hub"
ip -n "$hub" link add hub type bridge
ip -n "$hub" link set hub up
for i in "${!spaces[@]}"; do
  ns=${spaces[$i]}
  ip netns add "$ns"
  ip link add "$ns" netns "$ns" type veth peer name "$ns" netns "$hub"
  ip -n "$hub" link set "$ns" master hub up
  ip -n "$ns" link set lo up
  ip -n "$ns" addr add "192.0.2.$((i + 1))/24" dev "$ns"
  ip -n "$ns" link set "$ns" up
  ip netns exec "$ns" nft -f - <<EOF
table inet lossy {
  chain out {
    type filter hook output priority 0;
    oifname "$ns" numgen random mod 100 < 5 counter drop
  }
}
EOF
  mkdir "$work/${machines[$i]}"
  cp "$data"/LEV*.DAT "$data"/SANS.CHR "$data"/DIDAZOV.AVI "$work/${machines[$i]}/"
done

# Each run of net_peer ends itself by its --limit.
play() {
  local i=$1
  shift
  local machine=${machines[$i]}
  (cd "$work/$machine" &&
    exec ip netns exec "${spaces[$i]}" env SDL_AUDIODRIVER=dummy "$peer" "$@" 2>"$machine.err" >/dev/null) &
  pids+=($!)
}
play 0 --await 2 --players 3 --games 2 --game-seconds 20 --limit 100 -- \
  --host "$port" --sound 0 --computer 1 --record host.zwr
for i in 1 2; do
  play "$i" --limit 100 -- --join "$host_address:$port" --sound 0 --computer 1 --record "${machines[$i]}.zwr"
done

failed=0
for i in "${!pids[@]}"; do
  status=0
  wait "${pids[$i]}" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "${machines[$i]} ended with status $status"
    failed=1
  fi
done
pids=()
for machine in "${machines[@]}"; do
  echo "--- $machine:"
  cat "$work/$machine/$machine.err"
done
[ "$failed" -eq 0 ]

for machine in join1 join2; do
  "$games_equal" "$work/host/host.zwr" "$work/$machine/$machine.zwr"
done

# Every machine's link did lose packets.
for ns in "${spaces[@]}"; do
  dropped=$(ip netns exec "$ns" nft list table inet lossy | sed -n 's/.*counter packets \([0-9]*\).*/\1/p')
  echo "$ns dropped ${dropped:-no} packets"
  [ "${dropped:-0}" -gt 0 ]
done
