#!/usr/bin/env bash
# The platform in a real window: starts the demo program under Xvfb, types a key
# with xdotool and checks the screenshot's pixels, then ends it with Escape.
set -euo pipefail
demo=$1
. "$(dirname "$0")/xvfb.sh"
start_xvfb

"$demo" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; stop_xvfb' EXIT
window=$(wait_for_window "platform demo")
xdotool windowfocus --sync "$window"
xdotool mousemove --window "$window" 320 350

shot=$(mktemp --suffix=.png)
trap 'kill "$pid" 2>/dev/null || true; stop_xvfb; rm -f "$shot"' EXIT
# "z" is code 122: colour 10 (light green, 85 255 85) fills the bar at y 400..479.
xdotool key z
wait_for_pixels "$window" "$shot" "320 440 85,255,85"
expect_pixel "$shot" 20 20 "0,0,0"          # colour 0: black
expect_pixel "$shot" 60 20 "0,0,170"        # colour 1: blue
expect_pixel "$shot" 620 20 "255,255,255"   # colour 15: white
expect_pixel "$shot" 320 440 "85,255,85"    # the key's bar
expect_pixel "$shot" 320 350 "0,0,0"        # no system cursor in the picture
expect_pixel "$shot" 100 300 "255,255,255"  # the line through the centred text

xdotool key Escape
wait_exit "$pid" 0
echo "platform window test passed"
