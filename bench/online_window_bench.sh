#!/usr/bin/env bash
# What online play costs beside a game at one keyboard, in real windows under
# Xvfb: a game of two computer worms offline (--computer 1,2), and beside it,
# over the same seconds, one hosted and joined over loopback, each machine's
# computer steering its own player. For each program, over SECONDS (default
# 20) of its game: the CPU in per cent of a core and the context switches a
# second; then, traced by strace for as long, the system calls a second and
# the receives among them that found nothing. Last, a host and a joiner that
# strace starts, and stops at their sends alone: how long after the host sent
# each of its pings the joiner sent its pong, for SECONDS at its title and as
# long in the game.
# A machine's pace moves by a tenth or two of a per cent from one minute to
# the next, two games at once by a few hundredths: the three programs are
# measured together, ROUNDS times (default 5), the system calls in the first
# round alone, and the differences' medians printed last. Target (design):
# online within 0.3 % of a core of offline; pings answered within 1 ms.
#   bench/online_window_bench.sh BUILD_DIR [seconds] [rounds]
set -euo pipefail
build=$(realpath "$1")
seconds=${2:-20}
rounds=${3:-5}

# Three X servers of the benchmark's own, on the first free displays of 81 to
# 89: the host's, the joiner's and the offline game's. Machines that play
# online each have a display of their own; one X server that drew two
# windows would charge each program for the other's waits on it.
displays=()
for n in 81 82 83 84 85 86 87 88 89; do
  [ -e "/tmp/.X$n-lock" ] || displays+=(":$n")
  [ ${#displays[@]} = 3 ] && break
done
[ ${#displays[@]} = 3 ] || { echo "displays 81 to 89 are nearly all taken" >&2; exit 1; }
work=$(mktemp -d)
pids=()
finish() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT
for display in "${displays[@]}"; do
  Xvfb "$display" -screen 0 700x600x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  pids+=($!)
done
for display in "${displays[@]}"; do
  for _ in $(seq 100); do DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
  DISPLAY=$display xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start on $display" >&2; exit 1; }
done
export DISPLAY=${displays[0]}
joiner_display=${displays[1]}
offline_display=${displays[2]}

cd "$work"
cp "$build"/LEV*.DAT "$build"/SANS.CHR "$build"/DIDAZOV.AVI .
export HOME=$work XDG_CONFIG_HOME=$work XDG_DATA_HOME=/nonexistent XDG_DATA_DIRS=/nonexistent
export SDL_AUDIODRIVER=dummy
game=(--sound 0)

window_of() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "no window for process $1" >&2
  return 1
}

# Whether the window shows a game: its arena's border, cyan, at (2, 200).
in_game() {
  import -window "$1" shot.png 2>/dev/null &&
    [ "$(convert shot.png -format '%[fx:int(255*p{2,200}.g)],%[fx:int(255*p{2,200}.b)]' info:)" = "255,255" ]
}

await_game() {
  for _ in $(seq 100); do in_game "$1" && return 0; sleep 0.1; done
  echo "no game shows in window $1" >&2
  return 1
}

# Nanoseconds on a CPU, and context switches, of all the process's threads.
cpu_time() { cat /proc/"$1"/task/*/schedstat | awk '{ n += $1 } END { printf "%.0f", n }'; }
switches() { cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ { n += $2 } END { print n }'; }

# measure NAME:PID...: the CPU and context switches of each over the same
# time; the CPU also into cpu[NAME].
declare -A cpu
measure() {
  local what cpu0=() cs0=() i=0 name pid
  for what in "$@"; do
    cpu0+=("$(cpu_time "${what#*:}")")
    cs0+=("$(switches "${what#*:}")")
  done
  sleep "$seconds"
  for what in "$@"; do
    name=${what%%:*} pid=${what#*:}
    cpu[$name]=$(awk -v t=$(($(cpu_time "$pid") - cpu0[i])) -v s="$seconds" 'BEGIN { printf "%.2f", t / s / 1e7 }')
    awk -v name="$name" -v p="${cpu[$name]}" -v c=$(($(switches "$pid") - cs0[i])) -v s="$seconds" \
      'BEGIN { printf "%-8s %6.2f %% of a core  %7.0f context switches a second\n", name, p, c / s }'
    i=$((i + 1))
  done
}

# trace NAME:PID...: each traced by strace into NAME.trace over the same time.
trace() {
  local what tracers=()
  for what in "$@"; do
    timeout -s INT "$seconds" strace -f -qq -ttt -xx -s 64 -o "${what%%:*}.trace" -p "${what#*:}" 2>/dev/null &
    tracers+=($!)
  done
  wait "${tracers[@]}" 2>/dev/null || true
}

# calls NAME: the system calls a second in NAME.trace, and the receives that
# found nothing.
calls() {
  awk -v name="$1" -v s="$seconds" '
    / = / { calls++ }
    /recvmsg/ && / = / { receives++; if (/= -1 EAGAIN/) empty++ }
    END { printf "%-8s %7.0f system calls a second, %5.0f receives of which %5.0f found nothing\n",
                 name, calls / s, receives / s, empty / s }' "$1.trace"
}

# pings FROM UNTIL WHERE: how long after the host sent each of its pings,
# from FROM until UNTIL (seconds of the clock), the joiner sent its pong, as
# host.sends and joiner.sends have them: a ping is message 11 with its stamp,
# of 5 bytes, the pong message 12 with the same stamp.
pings() {
  awk -v from="$1" -v until="$2" -v where="$3" '
    function sent(kind,   at) {
      at = index($0, "iov_base=\"\\x" kind)
      return at && substr($0, at + 30, 11) == "\", iov_len=" ? substr($0, at + 14, 16) : ""
    }
    FNR == NR { if ($1 >= from && $1 < until && (s = sent("0b")) != "") pinged[s] = $1; next }
    (s = sent("0c")) in pinged { d[++n] = ($1 - pinged[s]) * 1000; delete pinged[s] }
    END {
      if (n == 0) { printf "joiner   answered no ping %s\n", where; exit }
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (d[j] < d[i]) { x = d[i]; d[i] = d[j]; d[j] = x }
      printf "joiner   answered %d pings %s: median %.2f ms, slowest %.2f ms\n", n, where, d[int((n + 1) / 2)], d[n]
    }' host.sends joiner.sends
}

# online ZIGWURM-START...: a host and a joiner, each started by the words
# given and then its options, each on its own display, until the host
# has heard the joiner join: $host and $joiner, and their windows.
online() {
  local port=$((20000 + RANDOM % 20000)) started
  "$@" "${game[@]}" --computer 1 --host "$port" >/dev/null 2>host.err &
  started=$!
  pids+=("$started")
  host=$(program_of "$started")
  host_window=$(window_of "$host")
  DISPLAY=$joiner_display "$@" "${game[@]}" --computer 1 --join "127.0.0.1:$port" >/dev/null 2>joiner.err &
  started=$!
  pids+=("$started")
  joiner=$(program_of "$started")
  joiner_window=$(DISPLAY=$joiner_display window_of "$joiner")
  for _ in $(seq 100); do grep -q "joined as player 2" host.err && return 0; sleep 0.1; done
  echo "the host never saw its joiner join" >&2
  return 1
}

# The program a process started: itself, or what strace started.
program_of() {
  local child
  for _ in $(seq 50); do
    [ "$(cat "/proc/$1/comm" 2>/dev/null)" = zigwurm ] && { echo "$1"; return 0; }
    child=$(pgrep -P "$1" -x zigwurm || true)
    [ -n "$child" ] && { echo "$child"; return 0; }
    sleep 0.1
  done
  echo "process $1 started no zigwurm" >&2
  return 1
}

stop() {
  local pid
  for pid in "$@"; do kill "$pid" 2>/dev/null || true; done
  for pid in "$@"; do while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done; done
}

# beside NAME: what NAME's CPU was over the offline game's, in this round.
beside() { awk -v a="${cpu[$1]}" -v b="${cpu[offline]}" 'BEGIN { printf "%.2f", a - b }'; }
host_beside=() joiner_beside=()
for round in $(seq "$rounds"); do
  echo "round $round: offline, two computer worms at one keyboard, and online, a host and a joiner over loopback, each with its computer worm, for $seconds s"
  DISPLAY=$offline_display "$build/zigwurm" "${game[@]}" --computer 1,2 >/dev/null 2>offline.err &
  offline=$!
  pids+=("$offline")
  window=$(DISPLAY=$offline_display window_of "$offline")
  online "$build/zigwurm"
  DISPLAY=$offline_display xdotool key --window "$window" 2
  xdotool key --window "$host_window" 2
  DISPLAY=$offline_display await_game "$window"
  await_game "$host_window"
  DISPLAY=$joiner_display await_game "$joiner_window"
  sleep 2
  measure "offline:$offline" "host:$host" "joiner:$joiner"
  if [ "$round" = 1 ]; then
    trace "offline:$offline" "host:$host" "joiner:$joiner"
    calls offline
    calls host
    calls joiner
  fi
  DISPLAY=$offline_display in_game "$window" || echo "(the offline game had ended before the measures did)"
  in_game "$host_window" || echo "(the online game had ended before the measures did)"
  host_beside+=("$(beside host)")
  joiner_beside+=("$(beside joiner)")
  printf 'beside offline: host %+.2f, joiner %+.2f %% of a core\n' "${host_beside[-1]}" "${joiner_beside[-1]}"
  stop "$offline" "$host" "$joiner"
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%+.2f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "median of $rounds rounds beside offline: host $(median "${host_beside[@]}"), joiner $(median "${joiner_beside[@]}") % of a core"

echo "pings: a host and a joiner that strace stops at each send, $seconds s at the title and as long in the game"
online strace -ff --seccomp-bpf -qq -ttt -xx -s 64 -e trace=sendmsg -o sends "$build/zigwurm"
titled=$(date +%s.%N)
sleep "$seconds"
gamed=$(date +%s.%N)
xdotool key --window "$host_window" 2
sleep "$seconds"
ended=$(date +%s.%N)
stop "$host" "$joiner"
mv sends."$host" host.sends
mv sends."$joiner" joiner.sends
pings "$titled" "$gamed" "at its title"
pings "$gamed" "$ended" "in the game"
