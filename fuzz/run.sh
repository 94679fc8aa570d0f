#!/usr/bin/env bash
# Builds the level-file reader's fuzzer with clang and runs it for SECONDS
# (default 60), then prints its executions, coverage and crashes. The corpus
# it grows and anything it finds stay in the build folder; the seeds in
# fuzz/corpus/level_reader are only read. Exits non-zero on a finding.
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZIGWURM_FUZZ_BUILD:-$root/build-fuzz}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DZIGWURM_FUZZ=ON -DZIGWURM_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target level_reader_fuzz

corpus=$build/fuzz/corpus
findings=$build/fuzz/findings
mkdir -p "$corpus" "$findings"
log=$build/fuzz/last-run.log
stamp=$build/fuzz/run-started
touch "$stamp"
status=0
# The reader's run-time error lines would flood the log: the target's stderr
# goes nowhere, while the fuzzer's and the sanitizers' reports still come out.
"$build/fuzz/level_reader_fuzz" "$corpus" "$root/fuzz/corpus/level_reader" \
  -max_total_time="$seconds" -timeout=5 -max_len=8192 -close_fd_mask=2 \
  -print_final_stats=1 -artifact_prefix="$findings/" >"$log" 2>&1 || status=$?

last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
echo "fuzzed for ${seconds} s: ${executions:-?} executions, $(sed -n 's/^stat::average_exec_per_sec: *//p' "$log") a second"
echo "coverage: $(grep -oE 'cov: [0-9]+' <<<"$last" || echo 'cov: ?') edges, $(grep -oE 'ft: [0-9]+' <<<"$last" || echo 'ft: ?') features, $(grep -oE 'corp: [0-9]+' <<<"$last" || echo 'corp: ?') inputs in the corpus"
crashes=$(find "$findings" -type f -newer "$stamp" | wc -l)
echo "crashes: $crashes (in $findings)"
if [ "$status" -ne 0 ] || [ "$crashes" -ne 0 ]; then
  echo "the fuzzer found a fault; its report is in $log" >&2
  tail -n 40 "$log" >&2
  exit 1
fi
