#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs
# every test, the real-window ones included.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

# Only the platform may know SDL2 and libopenmpt.
if grep -rlE '#include *[<"](SDL|libopenmpt)' "$root"/{common,game,editor} 2>/dev/null; then
  echo "SDL2 or libopenmpt included outside platform/ (files above)" >&2
  exit 1
fi

build="$root/build-test"
cmake -S "$root" -B "$build" -G Ninja -DZIGWURM_WERROR=ON
cmake --build "$build" -j2
cd "$build"
ctest --output-on-failure
