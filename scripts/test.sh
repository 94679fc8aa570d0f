#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs
# every test, the real-window ones included; then builds and runs them all again
# with AddressSanitizer and UndefinedBehaviorSanitizer. A test that fails once
# fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

# Golden screens and recorded games are compared here, never rewritten.
unset ZIGWURM_UPDATE_GOLDEN ZIGWURM_UPDATE_REPLAYS

# Only the platform may know SDL2 and libopenmpt. grep says 1 when it finds
# nothing; anything else, an error included, fails the run.
status=0
grep -rlE '#include *[<"](SDL|libopenmpt)' "$root"/{common,game,editor} || status=$?
if [ "$status" -ne 1 ]; then
  echo "SDL2 or libopenmpt included outside platform/ (files above), or the check failed" >&2
  exit 1
fi

# A test that hangs is killed and fails; a folder that builds no tests fails.
run_tests() {
  ctest --output-on-failure --no-tests=error --timeout 600 "$@"
}

build="$root/build-test"
cmake -S "$root" -B "$build" -G Ninja -DZIGWURM_WERROR=ON -DZIGWURM_TESTS=ON -DZIGWURM_BENCH=ON
cmake --build "$build" -j2
(cd "$build" && run_tests)

# A short fuzz run of the file readers (clang's libFuzzer, build-fuzz).
"$root/fuzz/run.sh" 30

# The sanitizer build: clang, since GCC's UBSan misreports calls through
# member-function pointers; no benchmarks, and warnings are the build above's
# business. Any finding fails its test, with a status of its own (86) that no
# program of ours uses, so a test that expects status 1 cannot mistake it.
# tests/sanitizers/lsan.supp names the leaks of libraries under SDL2, never ours.
asan="$root/build-asan"
cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DZIGWURM_SANITIZE=ON -DZIGWURM_TESTS=ON \
  -DZIGWURM_BENCH=OFF
cmake --build "$asan" -j2
cd "$asan"
ASAN_OPTIONS=exitcode=86 UBSAN_OPTIONS=print_stacktrace=1:exitcode=86 \
  LSAN_OPTIONS="exitcode=86:suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0" \
  run_tests -j2
