#!/usr/bin/env bash
# Builds the fuzzers with clang and runs each reader's for its share of
# SECONDS (default 60): the level-file reader, the stroked-font reader, the
# replay-file reader, the network messages and sessions, the best scores
# file, the setup's file, then a joining machine's seat file.
# Prints each run's executions, coverage and crashes. The corpora they grow
# and anything they find stay in the build folder; the seeds in
# fuzz/corpus/<reader> are only read. Exits non-zero on a finding.
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZIGWURM_FUZZ_BUILD:-$root/build-fuzz}
readers=(level_reader stroked_font replay_reader net_session scores_reader setup_reader seat_reader)
share=$(( seconds / ${#readers[@]} > 0 ? seconds / ${#readers[@]} : 1 ))

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DZIGWURM_FUZZ=ON -DZIGWURM_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target "${readers[@]/%/_fuzz}"

found=0
for reader in "${readers[@]}"; do
  corpus=$build/fuzz/corpus/$reader
  findings=$build/fuzz/findings/$reader
  mkdir -p "$corpus" "$findings"
  log=$build/fuzz/$reader-last-run.log
  stamp=$build/fuzz/$reader-run-started
  touch "$stamp"
  status=0
  # A reader's own error lines would flood the log: the target's stderr goes
  # nowhere, while the fuzzer's and the sanitizers' reports still come out.
  # Replays may be as large as the reader takes, 4 MiB.
  max_len=8192
  [ "$reader" = replay_reader ] && max_len=$((4 << 20))
  "$build/fuzz/${reader}_fuzz" "$corpus" "$root/fuzz/corpus/$reader" \
    -max_total_time="$share" -timeout=5 -max_len="$max_len" -close_fd_mask=2 \
    -print_final_stats=1 -artifact_prefix="$findings/" >"$log" 2>&1 || status=$?

  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "$reader: fuzzed for ${share} s: ${executions:-?} executions, $(sed -n 's/^stat::average_exec_per_sec: *//p' "$log") a second"
  echo "$reader: coverage: $(grep -oE 'cov: [0-9]+' <<<"$last" || echo 'cov: ?') edges, $(grep -oE 'ft: [0-9]+' <<<"$last" || echo 'ft: ?') features, $(grep -oE 'corp: [0-9]+' <<<"$last" || echo 'corp: ?') inputs in the corpus"
  crashes=$(find "$findings" -type f -newer "$stamp" | wc -l)
  echo "$reader: crashes: $crashes (in $findings)"
  if [ "$status" -ne 0 ] || [ "$crashes" -ne 0 ]; then
    echo "the $reader fuzzer found a fault; its report is in $log" >&2
    tail -n 40 "$log" >&2
    found=1
  fi
done
exit "$found"
