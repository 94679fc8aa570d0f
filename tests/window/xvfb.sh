# Helpers for the real-window tests: a private X server and pixel checks.

# empty_settings: an empty settings folder of the test's own, $settings, as
# $XDG_CONFIG_HOME, as $HOME and as $XDG_RUNTIME_DIR, so that the player's own
# moved keys, speed, pad mappings and seats at online hosts never reach the
# programs. stop_xvfb removes it.
empty_settings() {
  settings=$(mktemp -d)
  export XDG_CONFIG_HOME=$settings HOME=$settings XDG_RUNTIME_DIR=$settings
}

# start_xvfb: an X server of the test's own as $DISPLAY, and empty_settings
# unless the test has called it already. A test's own clean-up, set before,
# stays, and must call stop_xvfb; without one, stop_xvfb is the clean-up.
# $XVFB_SCREEN, if set, is the screen's size, as 1024x768x24.
start_xvfb() {
  local said n
  [ -n "${settings:-}" ] || empty_settings
  # Xvfb takes a free display itself and names it, so tests running side by
  # side never pick the same one; it must then answer a client too. A server
  # that resets when its last client leaves refuses the next one for a moment.
  said=$(mktemp)
  Xvfb -displayfd 1 -screen 0 "${XVFB_SCREEN:-1024x768x24}" -nolisten tcp -noreset >"$said" 2>/dev/null &
  XVFB_PID=$!
  [ -n "$(trap -p EXIT)" ] || trap stop_xvfb EXIT
  for _ in $(seq 200); do
    n=$(head -n 1 "$said")
    if [ -n "$n" ] && DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
      rm -f "$said"
      export DISPLAY=":$n"
      return 0
    fi
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.05
  done
  rm -f "$said"
  echo "Xvfb did not start" >&2
  return 1
}

# stop_xvfb: the X server ended and the settings folder removed.
stop_xvfb() {
  [ -z "${XVFB_PID:-}" ] || kill "$XVFB_PID" 2>/dev/null || true
  [ -z "${settings:-}" ] || rm -rf "$settings"
}

# start_xvfb_in_scratch: start_xvfb, then work in a scratch folder, $work,
# removed at the end with the program started as $pid if it is still running.
start_xvfb_in_scratch() {
  start_xvfb
  work=$(mktemp -d)
  pid=
  trap 'stop_xvfb; [ -z "$pid" ] || kill -9 "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
  cd "$work"
}

# without_display COMMAND...: runs it in the foreground with neither X nor
# Wayland to open a window on (its runtime folder, $work, holds no Wayland
# socket), so that a window it ought not to open fails it.
without_display() {
  env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$work" "$@"
}

# Prints the id of the first window that `xdotool search --onlyvisible WORDS`
# finds, once it is mapped. A sanitizer build on a busy machine may take
# several seconds.
wait_for_search() {
  local id
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible "$@" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  echo "no window found by $*" >&2
  return 1
}

# The window with that name; the window of process PID.
wait_for_window() { wait_for_search --name "^$1\$"; }
wait_for_window_of() { wait_for_search --pid "$1"; }

# Prints the id of the top-level window with that title once it is mapped.
# SDL's message boxes name themselves in UTF-8 only, which xdotool's search
# does not read; xwininfo does.
wait_for_box() {
  local id
  for _ in $(seq 300); do
    id=$(xwininfo -root -children 2>/dev/null | awk -v name="\"$1\":" 'index($0, name) { print $1; exit }')
    if [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  echo "no box titled $1" >&2
  return 1
}

# expect_pixel FILE X Y "R,G,B"
expect_pixel() {
  local got
  got=$(convert "$1" -format '%[fx:int(255*p{'"$2,$3"'}.r)],%[fx:int(255*p{'"$2,$3"'}.g)],%[fx:int(255*p{'"$2,$3"'}.b)]' info:)
  if [ "$got" != "$4" ]; then
    echo "pixel ($2, $3) of $1 is $got, expected $4" >&2
    return 1
  fi
}

# wait_exit PID STATUS: the program ends within a few seconds with that status.
wait_exit() {
  local status=0
  for _ in $(seq 200); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$1" 2>/dev/null; then
    kill -9 "$1"
    wait "$1" 2>/dev/null || true
    echo "the program did not end within ten seconds" >&2
    return 1
  fi
  wait "$1" || status=$?
  if [ "$status" != "$2" ]; then
    echo "exit status $status, expected $2" >&2
    return 1
  fi
}

# count_pixels FILE GEOMETRY "R,G,B": pixels of that colour in the region.
count_pixels() {
  convert "$1" -crop "$2" +repage -fill black +opaque "rgb($3)" -fill white -opaque "rgb($3)" \
    -format '%[fx:int(mean*w*h+0.5)]' info:
}

# wait_for_count WINDOW FILE GEOMETRY "R,G,B" MORE_THAN: screenshots of the
# window into FILE until more than that many pixels of the region have the
# colour; gives up after about 15 s.
wait_for_count() {
  for _ in $(seq 150); do
    import -window "$1" "$2" 2>/dev/null &&
      [ "$(count_pixels "$2" "$3" "$4")" -gt "$5" ] && return 0
    sleep 0.1
  done
  echo "$2 has no more than $5 pixels of $4 in $3" >&2
  return 1
}

# wait_for_pixels WINDOW FILE "X Y R,G,B"...: screenshots of the window into
# FILE until every pixel given has its colour; gives up after about 30 s.
wait_for_pixels() {
  local window=$1 file=$2 check x y want got ok
  shift 2
  for _ in $(seq 150); do
    import -window "$window" "$file" 2>/dev/null || { sleep 0.2; continue; }
    ok=1
    for check in "$@"; do
      read -r x y want <<<"$check"
      got=$(convert "$file" -format '%[fx:int(255*p{'"$x,$y"'}.r)],%[fx:int(255*p{'"$x,$y"'}.g)],%[fx:int(255*p{'"$x,$y"'}.b)]' info:)
      if [ "$got" != "$want" ]; then
        ok=0
        break
      fi
    done
    [ "$ok" = 1 ] && return 0
    sleep 0.2
  done
  echo "pixel ($x, $y) of $file is $got, expected $want" >&2
  return 1
}

# wait_for_picture WINDOW FILE REFERENCE: screenshots of the window into FILE
# until it equals the reference image; gives up after about 30 s.
wait_for_picture() {
  local differ
  for _ in $(seq 150); do
    if import -window "$1" "$2" 2>/dev/null; then
      differ=$(compare -metric AE "$2" "$3" null: 2>&1 || true)
      [ "$differ" = 0 ] && return 0
    fi
    sleep 0.2
  done
  echo "$2 differs from $3 in $differ pixels" >&2
  return 1
}

# leave_game WINDOW PID: Escape ends the game, a key leaves its final scores,
# Escape on the title ends zigwurm, with status 0.
leave_game() {
  xdotool key --window "$1" Escape
  wait_for_pixels "$1" leaving.png "2 200 0,0,170"
  xdotool key --window "$1" space
  wait_for_pixels "$1" leaving.png "320 150 255,85,85"
  # The window may be gone before the key's release is sent.
  xdotool key --window "$1" Escape 2>/dev/null || true
  wait_exit "$2" 0
}

# quit_setup WINDOW PID: Escape on the setup screen ends zigwurm, with status
# 0. The window may be gone before the key's release is sent, which would
# leave Escape held down for the next window to find as it opens.
quit_setup() {
  xdotool key --window "$1" Escape 2>/dev/null || true
  xdotool keyup Escape 2>/dev/null || true
  wait_exit "$2" 0
}
