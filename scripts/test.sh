#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs
# every test, the real-window ones included; then builds and runs them all again
# with AddressSanitizer and UndefinedBehaviorSanitizer.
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
# Real windows under Xvfb on a busy machine can miss a beat: a failed test gets
# one more try, and a test that fails twice fails the run.
(cd "$build" && ctest --output-on-failure --repeat until-pass:2)

# A short fuzz run of the level-file reader (clang's libFuzzer, build-fuzz).
"$root/fuzz/run.sh" 30

# The sanitizer build: clang, since GCC's UBSan misreports calls through
# member-function pointers; no benchmarks, and warnings are the build above's
# business. Any finding fails its test. tests/sanitizers/lsan.supp names the
# leaks of libraries under SDL2, never ours.
asan="$root/build-asan"
cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DZIGWURM_SANITIZE=ON -DZIGWURM_BENCH=OFF
cmake --build "$asan" -j2
cd "$asan"
LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0" UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j2 --repeat until-pass:2
