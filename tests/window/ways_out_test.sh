#!/usr/bin/env bash
# Every way out of the real programs, each in a real window under its own Xvfb
# and in a scratch folder: checks the exit status, stderr word for word (so a
# crash or a sanitizer report fails the case too) and that no file is damaged.
# Usage: ways_out_test.sh WAY ZIGWURM LEVELEDIT CLOSE_WINDOW DATA_DIR
#   no_display             no window can be opened (either program): a line
#                          that says why, the BGI error line, 1
#   escape_on_title        Escape on the title: 0
#   interrupt_on_title     SIGINT from the terminal on the title: "^C", 255
#   break_in_game          Ctrl+Pause during a game, music playing: "^C", 255
#   close_on_title         the window closed on the title: 0
#   close_in_game          the window closed during a game, music playing: 0
#   missing_first_level    a game started without LEV1.DAT: "Runtime error
#                          002 ...", 2, before any music
#   levels_run_out         food 9 eaten, no LEV2.DAT: final scores, title, 0
#   bad_next_level         food 9 eaten, LEV2.DAT with a letter in a number
#                          line, music playing: "Runtime error 106 ...", 106
#   music_device           the dummy audio device chosen in the device menu:
#                          its thread plays during a game and is gone after it
#   display_lost           the X server gone during a game, music playing: its
#                          line on stderr, 1, at once
#   editor_display_lost    the same in the editor
#   editor_close_in_save   the editor's window closed during a save: 0, the
#                          old LEV.DAT kept, no temporary file left
#   editor_break_in_save   Ctrl+Pause during a save: "^C", 255, the same
#   settings_error_box     a bad settings file, stderr not a terminal: its
#                          line also in a box, which Return dismisses; 2
#   usage_error_box        the same for an unknown option, the box closed as
#                          a window manager closes it; 2
#   no_window_box          a display, but a video driver that shows no
#                          window: why, on stderr and in a box; the BGI error
#                          line, 1
#   usage_error_on_terminal  stderr a terminal: the line only, no box; 2
set -euo pipefail
way=$1
zigwurm=$(realpath "$2")
leveledit=$(realpath "$3")
close_window=$(realpath "$4")
data=$(realpath "$5")
here=$(dirname "$(realpath "$0")")
. "$here/xvfb.sh"
start_xvfb_in_scratch

fail() {
  echo "$way: $*" >&2
  exit 1
}

# start PROGRAM NAME: runs it here with the dummy audio driver, which offers
# one device, and focuses its window once it is up.
start() {
  SDL_AUDIODRIVER=dummy "$1" >/dev/null 2>stderr.txt &
  pid=$!
  window=$(wait_for_window "$2") || fail "stderr: $(cat stderr.txt)"
  xdotool windowfocus --sync "$window"
}

# Keys go through XTEST to the focused window, as a person types them.
key() { xdotool key "$1"; }

# see NAME "X Y R,G,B"...: waits until the window shows those pixels, taken
# as NAME.png.
see() {
  local name=$1
  shift
  wait_for_pixels "$window" "$name.png" "$@" || fail "no $name; stderr: $(cat stderr.txt)"
}

# to_title DEVICE: answers the device menu once it shows (0 is silent output,
# 1 the dummy device) and waits for the title.
to_title() {
  see menu "600 400 0,0,150"
  key "$1"
  see title "320 150 255,85,85"
}

# finish STATUS TEXT: the program ends with that status and wrote exactly TEXT
# (printf format) on stderr.
finish() {
  wait_exit "$pid" "$1" || fail "see above; stderr: $(cat stderr.txt)"
  pid=
  printf "$2" >expected.txt
  cmp -s expected.txt stderr.txt || fail "stderr was '$(cat stderr.txt)', expected '$(cat expected.txt)'"
}

close() { "$close_window" "$window"; }

# eventually COMMAND...: true within five seconds, however busy the machine.
eventually() {
  for _ in $(seq 50); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# audio_threads N: the program has N SDL audio threads, one per open device.
audio_threads() { [ "$(grep -l '^SDLAudio' /proc/"$pid"/task/*/comm 2>/dev/null | wc -l)" -eq "$1" ]; }

shipped_data() { cp "$data"/LEV*.DAT "$data"/DIDAZOV.AVI "$data"/SANS.CHR .; }

# A level where food 9 is eaten in the third tick of a four-player game, with no
# steering: walls everywhere but the one 2 x 2 block of cells (40, 30) to
# (41, 31), the only place for food, and the four worms standing still on its
# four cells (heading 0 does not move). Each tick every worm eats the food under
# it, which comes back at once on the same block. A digit drawn there may kill
# the worm that has just eaten, but none dies more than twice.
food_trap_level() {
  head -c 4212 /dev/zero | tr '\0' '\6' >"$1"
  # Grid (k, j) is cell (k + 1, j + 3), at offset 78 (j - 1) + k - 1.
  for offset in 2066 2067 2144 2145; do
    printf '\0' | dd of="$1" bs=1 seek=$offset conv=notrunc status=none
  done
  printf '%s\r\n' 40 30 0 41 30 0 40 31 0 41 31 0 >>"$1"
}

# The final scores of the food trap as a person sees them: 150, 80, 100, 120
# (foods 1, 5 and 9; 2 and 6; 3 and 7; 4 and 8). A game that ended because the
# worms died shows other scores. After a deliberate change of that screen, look
# at the actual picture and copy it over levels_run_out_scores.png.
expect_trap_scores() {
  local expected actual
  expected=$here/levels_run_out_scores.png
  actual=$(mktemp --suffix=-levels_run_out_scores-actual.png)
  shows() {
    import -window "$window" "$actual"
    [ "$(compare -metric AE "$1" "$actual" null: 2>&1)" = 0 ]
  }
  eventually shows "$expected" || fail "the final scores differ from $expected: see $actual"
  rm -f "$actual"
}

case $way in
  no_display)
    shipped_data
    # Neither X nor Wayland: a runtime folder that holds no Wayland socket, or
    # none at all, which libwayland would complain of.
    for program in "$zigwurm" "$leveledit"; do
      for runtime in "XDG_RUNTIME_DIR=$work" "-u XDG_RUNTIME_DIR"; do
        # shellcheck disable=SC2086
        env -u WAYLAND_DISPLAY $runtime DISPLAY= "$program" >stdout.txt 2>stderr.txt &
        pid=$!
        finish 1 "$(basename "$program"): cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are not set)\n"
        [ "$(tail -n 1 stdout.txt)" = "BGI Error: Graphics not initialized (use InitGraph)" ] ||
          fail "$program with $runtime wrote '$(cat stdout.txt)'"
      done
    done
    ;;
  escape_on_title)
    shipped_data
    start "$zigwurm" zigwurm
    to_title 0
    key Escape
    finish 0 ""
    ;;
  interrupt_on_title)
    shipped_data
    start "$zigwurm" zigwurm
    to_title 0
    kill -INT "$pid"
    finish 255 "^C\n"
    ;;
  break_in_game)
    shipped_data
    start "$zigwurm" zigwurm
    to_title 1
    key 1
    eventually audio_threads 1 || fail "no music playing"
    key ctrl+Pause
    finish 255 "^C\n"
    ;;
  close_on_title)
    shipped_data
    start "$zigwurm" zigwurm
    to_title 0
    close
    finish 0 ""
    ;;
  close_in_game)
    shipped_data
    start "$zigwurm" zigwurm
    to_title 1
    key 1
    eventually audio_threads 1 || fail "no music playing"
    close
    finish 0 ""
    ;;
  missing_first_level)
    shipped_data
    rm LEV1.DAT
    start "$zigwurm" zigwurm
    to_title 1
    key 1
    finish 2 "Runtime error 002 at 0001:0010.\n"
    ;;
  levels_run_out)
    cp "$data"/DIDAZOV.AVI "$data"/SANS.CHR .
    food_trap_level LEV1.DAT
    cp LEV1.DAT before.dat
    start "$zigwurm" zigwurm
    to_title 0
    key 4
    expect_trap_scores
    key space
    see title-again "320 150 255,85,85"
    key Escape
    finish 0 ""
    cmp -s LEV1.DAT before.dat || fail "LEV1.DAT changed"
    ;;
  bad_next_level)
    cp "$data"/DIDAZOV.AVI "$data"/SANS.CHR .
    food_trap_level LEV1.DAT
    { head -c 4212 /dev/zero; printf '1x\r\n'; } >LEV2.DAT
    start "$zigwurm" zigwurm
    to_title 1
    key 4
    finish 106 "Runtime error 106 at 0001:0030.\n"
    ;;
  music_device)
    shipped_data
    start "$zigwurm" zigwurm
    to_title 1
    audio_threads 0 || fail "an audio thread before any game"
    key 1
    eventually audio_threads 1 || fail "no audio thread during the game"
    see level "2 200 0,255,255"
    key Escape
    see scores "2 200 0,0,170"
    audio_threads 1 || fail "the music stopped before the final scores were dismissed"
    key space
    eventually audio_threads 0 || fail "the audio thread is still there on the title"
    see title-again "320 150 255,85,85"
    key Escape
    finish 0 ""
    ;;
  display_lost | editor_display_lost)
    shipped_data
    if [ "$way" = display_lost ]; then
      start "$zigwurm" zigwurm
      to_title 1
      key 1
      eventually audio_threads 1 || fail "no music playing"
    else
      start "$leveledit" leveledit
    fi
    kill "$XVFB_PID"
    finish 1 "X connection to $DISPLAY broken (explicit kill or server shutdown).\n"
    ;;
  editor_close_in_save | editor_break_in_save)
    printf 'the previous level' >LEV.DAT
    start "$leveledit" leveledit
    # Pressed before the editor waits for it, the press would meet the
    # driver's reset at the start; a person presses the button once it shows.
    see editor "400 15 255,255,255"
    # Save, held until the save is under way; then player 1's start, and the
    # save waits for a direction, reading the keys, where Ctrl-Break is seen.
    xdotool mousemove --window "$window" 420 15 mousedown 1
    eventually [ -e LEV.DAT.tmp ] || fail "no save under way"
    xdotool mouseup 1
    see prompt "3 3 255,255,255"  # the S of "Select starting position"
    xdotool mousemove --window "$window" 100 200 click 1
    if [ "$way" = editor_close_in_save ]; then
      close
      finish 0 ""
    else
      key ctrl+Pause
      finish 255 "^C\n"
    fi
    [ "$(cat LEV.DAT)" = "the previous level" ] || fail "LEV.DAT changed"
    [ ! -e LEV.DAT.tmp ] || fail "the temporary file was left behind"
    ;;
  settings_error_box | usage_error_box | no_window_box)
    shipped_data
    case $way in
      settings_error_box)
        mkdir -p "$XDG_CONFIG_HOME/zigwurm"
        printf '[player1]\nup = "Escape"\n' >"$XDG_CONFIG_HOME/zigwurm/zigwurm.toml"
        run=("$zigwurm") name=zigwurm status=2
        said="zigwurm: $XDG_CONFIG_HOME/zigwurm/zigwurm.toml:2: player1.up: \"Escape\" ends the game and cannot steer\n"
        ;;
      usage_error_box)
        run=("$leveledit" --bogus) name=leveledit status=2
        said="leveledit: --bogus is not an option (try 'leveledit --help')\n"
        ;;
      no_window_box)
        run=(env SDL_VIDEODRIVER=dummy "$zigwurm") name=zigwurm status=1
        said="zigwurm: cannot open a window: SDL_VIDEODRIVER=dummy shows no window\n"
        ;;
    esac
    "${run[@]}" </dev/null >stdout.txt 2>stderr.txt &
    pid=$!
    box=$(wait_for_box "$name cannot start") || fail "stderr: $(cat stderr.txt)"
    kill -0 "$pid" 2>/dev/null || fail "ended before its box was dismissed"
    if [ "$way" = usage_error_box ]; then
      "$close_window" "$box"
    else
      xdotool windowfocus --sync "$box" key Return
    fi
    finish "$status" "$said"
    if [ "$way" = no_window_box ]; then
      [ "$(tail -n 1 stdout.txt)" = "BGI Error: Graphics not initialized (use InitGraph)" ] ||
        fail "wrote '$(cat stdout.txt)'"
    fi
    ;;
  usage_error_on_terminal)
    # A box would wait for ever: the time limit ends it and fails the case.
    status=0
    timeout 20 script -qec "$leveledit --bogus" /dev/null </dev/null >said.txt || status=$?
    [ "$status" = 2 ] || fail "status $status, expected 2; wrote '$(cat said.txt)'"
    [ "$(tr -d '\r' <said.txt)" = "leveledit: --bogus is not an option (try 'leveledit --help')" ] ||
      fail "wrote '$(cat said.txt)'"
    ;;
  *)
    fail "no such way out"
    ;;
esac
echo "$way passed"
