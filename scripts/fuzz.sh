#!/usr/bin/env bash
# A long fuzzing run: builds the fuzz preset and runs every libFuzzer target
# (or the ones named) side by side for SECONDS each (default 600), each from
# its seed corpus and its own growing corpus in build/fuzz/corpus/<target>,
# which is kept for the next run. Findings land in build/fuzz/findings/<target>;
# the script fails when any target found one.
#
#   bash scripts/fuzz.sh              # every target, 10 minutes each
#   bash scripts/fuzz.sh 3600 fuzz_open
set -uo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(fuzz_open fuzz_board_file fuzz_bitbang_server fuzz_bitbang_client)

cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j "$(nproc)" || exit 1
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

pids=()
for target in "${targets[@]}"; do
  corpus=build/fuzz/corpus/$target
  findings=build/fuzz/findings/$target
  mkdir -p "$corpus" "$findings"
  echo "fuzz.sh: $target for $seconds s (log build/fuzz/$target.log)"
  build/fuzz/fuzz/"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -dict="fuzz/$target.dict" -artifact_prefix="$findings/" "$corpus" "fuzz/corpus/$target" \
    >"build/fuzz/$target.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then verdict="no finding"; else verdict="FOUND A FAULT (see build/fuzz/findings/$target)"; failed=1; fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "build/fuzz/$target.log" | grep -o '[0-9]*$')
  rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "build/fuzz/$target.log" | grep -o '[0-9]*$')
  echo "fuzz.sh: $target: ${runs:-?} executions, ${rate:-?} per second: $verdict"
done
exit "$failed"
