#!/usr/bin/env bash
# The installed game end to end. Installs the build into a scratch prefix and
# moves the tree elsewhere; checks what was installed, validates the desktop
# entries, the metainfo and the manual pages; runs --help, --version and a bad
# option of both programs, and every command of the menu entries, with no
# display. Then, under Xvfb, starts the game from an empty folder with an
# empty home, so that only the installed tree can hold its files: the level
# screen of the shipped level 1. A different
# LEV1.DAT in the player's folder wins the next time. Last, under a window
# manager, --fullscreen asks for full screen and Alt+Enter leaves it.
# Usage: installed_tree_test.sh CMAKE BUILD_DIR VERSION CLOSE_WINDOW
set -euo pipefail
cmake=$1
build=$(realpath "$2")
version=$3
close_window=$(realpath "$4")
. "$(dirname "$(realpath "$0")")/../window/xvfb.sh"

work=$(mktemp -d)
pid=
wm=
clean_up() {
  [ -z "$pid" ] || kill -9 "$pid" 2>/dev/null || true
  [ -z "$wm" ] || kill "$wm" 2>/dev/null || true
  stop_xvfb
  rm -rf "$work"
}
trap clean_up EXIT

fail() {
  echo "$*" >&2
  exit 1
}

"$cmake" --install "$build" --prefix "$work/installed" >/dev/null
mv "$work/installed" "$work/tree"
tree=$work/tree

icons=()
for size in 16 24 32 48 64 128 256; do
  for name in zigwurm zigwurm-leveledit; do
    icon=share/icons/hicolor/${size}x$size/apps/$name.png
    icons+=("$icon")
    [ ! -f "$tree/$icon" ] || [ "$(identify -format '%wx%h' "$tree/$icon")" = "${size}x$size" ] ||
      fail "$icon is not $size pixels square"
  done
done
for file in bin/zigwurm bin/leveledit share/zigwurm/{LEV1,LEV2,LEV3,LEV4,LEV5,LEV6,LEV7,LEV8}.DAT \
    share/zigwurm/DIDAZOV.AVI share/zigwurm/SANS.CHR \
    share/applications/io.github.zigwurm.{zigwurm,leveledit}.desktop \
    share/metainfo/io.github.zigwurm.zigwurm.metainfo.xml "${icons[@]}" \
    share/man/man6/{zigwurm,leveledit}.6.gz share/doc/zigwurm/{LICENSE,copyright}; do
  [ -f "$tree/$file" ] || fail "not installed: $file"
done

desktop-file-validate "$tree"/share/applications/*.desktop || fail "a desktop entry is not valid"
appstreamcli validate --no-net "$tree"/share/metainfo/*.xml >"$work/said.txt" ||
  fail "the metainfo is not valid: $(cat "$work/said.txt")"
appstreamcli validate-tree --no-net "$tree" >"$work/said.txt" ||
  fail "the installed tree's metadata is not valid: $(cat "$work/said.txt")"
for page in "$tree"/share/man/man6/*.6.gz; do
  warnings=$(zcat "$page" | LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 2>&1)
  [ -z "$warnings" ] || fail "$page: $warnings"
done

mkdir "$work/empty"
cd "$work/empty"
# Nothing but the installed tree: no player's files or settings, no system's.
empty_settings
export XDG_DATA_DIRS=$work/no-system SDL_AUDIODRIVER=dummy
unset XDG_DATA_HOME

# run PROGRAM ARGS...: with no display, so that a window, had one been asked
# for, fails; sets status, out and err.
run() {
  status=0
  without_display "$tree/bin/$1" "${@:2}" >"$work/out.txt" 2>"$work/err.txt" || status=$?
  out=$(cat "$work/out.txt")
  err=$(cat "$work/err.txt")
}
for program in zigwurm leveledit; do
  run "$program" --help
  [ "$status" = 0 ] && [ -z "$err" ] || fail "$program --help: status $status, stderr '$err'"
  [[ "$out" == *"Usage: $program "*"--fullscreen"* ]] || fail "$program --help wrote '$out'"
  run "$program" --version
  [ "$status" = 0 ] && [ -z "$err" ] && [ "$out" = "$program $version" ] ||
    fail "$program --version: status $status, stdout '$out', stderr '$err'"
  run "$program" --bogus
  [ "$status" = 2 ] && [ -z "$out" ] && [ "$(wc -l <"$work/err.txt")" = 1 ] ||
    fail "$program --bogus: status $status, stdout '$out', stderr '$err'"
  [[ "$err" == "$program: "*"--bogus"*"$program --help"* ]] || fail "$program --bogus wrote '$err'"
done
# Every command of the menu entries and their actions gets past its options
# to the window, which no display lets it open. A host says first where it
# listens, on a port of the test's own rather than the one every host takes.
port=$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
no_window="cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are not set)"
while IFS= read -r command; do
  read -ra words <<<"$command"
  expected="${words[0]}: $no_window"
  if [ "${words[-1]}" = --host ]; then
    words+=("$port")
    expected="${words[0]}: hosting a game on UDP port $port: others join with zigwurm --join THIS-MACHINE:$port
$expected"
  fi
  run "${words[@]}"
  [ "$status" = 1 ] && [ "$err" = "$expected" ] || fail "the menu's $command: status $status, stderr '$err'"
done < <(sed -n 's/^Exec=//p' "$tree"/share/applications/*.desktop)

start_xvfb

# start PROGRAM ARGS...: in a window, focused once it is up.
start() {
  "$tree/bin/$1" "${@:2}" >/dev/null 2>"$work/err.txt" &
  pid=$!
  window=$(wait_for_window "$1") || fail "no window; stderr: $(cat "$work/err.txt")"
  xdotool windowfocus --sync "$window"
}
key() { xdotool key "$1"; }
finish() {
  wait_exit "$pid" "$1" || fail "see above; stderr: $(cat "$work/err.txt")"
  pid=
}

# see NAME "X Y R,G,B"...: waits until the game's window shows those pixels,
# taken as NAME.png. import waits for ever for a window that is gone: a game
# that has ended is reported instead.
see() {
  local name=$1 status=0
  shift
  for _ in $(seq 150); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid" || status=$?
      pid=
      fail "waiting for $name: the game ended with status $status; stderr: $(cat "$work/err.txt")"
    fi
    if timeout 10 import -window "$window" "$work/$name.png" 2>/dev/null; then
      all_shown "$work/$name.png" "$@" 2>/dev/null && return 0
    fi
    sleep 0.2
  done
  fail "waiting for $name: $(all_shown "$work/$name.png" "$@" 2>&1)"
}

# all_shown FILE "X Y R,G,B"...: the picture has every one of those pixels.
all_shown() {
  local file=$1 check x y want
  shift
  for check in "$@"; do
    read -r x y want <<<"$check"
    expect_pixel "$file" "$x" "$y" "$want" || return 1
  done
}

# level_screen NAME ["X Y R,G,B"...]: a one-player game from the device menu,
# its level screen, once it shows those pixels too, taken as NAME.png; then
# Escape, a key on the final scores and Escape on the title.
level_screen() {
  local name=$1
  shift
  start zigwurm
  see "$name-menu" "600 400 0,0,150"
  key 0
  see "$name-title" "320 150 255,85,85"
  key 1
  see "$name" "2 200 0,255,255" "$@"
  key Escape
  see "$name-scores" "2 200 0,0,170"
  key space
  see "$name-title-again" "320 150 255,85,85"
  xdotool key Escape 2>/dev/null || true
  finish 0
}

# walls_across PICTURE: the pixels of colour 12 in the row y 356, where the
# player's level 1 has a wall across the playfield (x 8 to 631).
walls_across() {
  convert "$1" -crop 624x1+8+356 +repage -fill black +opaque "rgb(255,85,85)" -fill white \
    -opaque "rgb(255,85,85)" -format '%[fx:int(mean*w*h+0.5)]' info:
}

# The shipped level 1 is the open arena.
level_screen shipped
expect_pixel "$work/shipped.png" 2 200 "0,255,255" || fail "no border on the level screen"
[ "$(walls_across "$work/shipped.png")" = 0 ] || fail "walls in the shipped level 1"
own=$HOME/.local/share/zigwurm
mkdir -p "$own"
cp "$tree/share/zigwurm/LEV1.DAT" "$own/"
head -c 78 /dev/zero | tr '\0' '\014' | dd of="$own/LEV1.DAT" bs=1 seek=$((78 * 39)) conv=notrunc status=none
level_screen own "320 356 255,85,85"
expect_pixel "$work/own.png" 2 200 "0,255,255" || fail "no border on the level screen"
[ "$(walls_across "$work/own.png")" = 624 ] || fail "not the player's level 1: $(walls_across "$work/own.png")"

# in_state full|windowed: the window's full-screen state, as the window manager
# keeps it, is that within five seconds.
in_state() {
  local now
  for _ in $(seq 50); do
    now=windowed
    xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN && now=full
    [ "$now" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
matchbox-window-manager -use_titlebar no >/dev/null 2>&1 &
wm=$!
for program in zigwurm leveledit; do
  start "$program" --fullscreen
  in_state full || fail "$program --fullscreen: no full screen"
  key alt+Return
  in_state windowed || fail "$program --fullscreen: Alt+Enter left it in full screen"
  "$close_window" "$window"
  finish 0
done
echo "installed tree test passed"
