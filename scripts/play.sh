#!/usr/bin/env bash
# Installs what building and playing need (not what testing needs), builds
# zigwurm (Release) and starts it in the build folder, where its level files
# and music lie beside it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" play
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZIGWURM_TESTS=OFF
cmake --build "$root/build" -j2 --target zigwurm
cd "$root/build"
exec ./zigwurm
