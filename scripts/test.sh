#!/usr/bin/env bash
# Runs the whole test suite three ways, each a CMake preset: the Linux build
# (linux), the Linux build under AddressSanitizer and UndefinedBehaviorSanitizer
# (linux-sanitize: any finding fails its test), and the Windows x64 build with
# its tests run under Wine (windows); a small leg builds and runs the thread
# test under ThreadSanitizer (linux-thread), and the fuzz leg builds the
# libFuzzer targets with clang and runs each for a bounded time (fuzz). Each
# leg configures, builds and runs ctest; the script fails when any leg fails.
set -uo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh || exit 1

jobs=$(nproc)
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# Wine needs no display; the test emulator sets its own prefix and quiet flags.
unset DISPLAY
export WINEDEBUG=-all

legs=(linux linux-sanitize linux-thread windows fuzz)
declare -A outcome seconds

run_leg() {
  local preset=$1
  local retry=()
  # Under Wine a test program now and then ends before it runs a line, with no
  # output; a failed Windows test is therefore run once more. The Linux legs run
  # every test once, so a test that really fails now and then still shows there.
  [ "$preset" = windows ] && retry=(--repeat until-pass:2)
  cmake --preset "$preset" &&
    cmake --build --preset "$preset" -j "$jobs" &&
    ctest --preset "$preset" -j "$jobs" --output-on-failure "${retry[@]}"
}

failed=0
for preset in "${legs[@]}"; do
  echo
  echo "==== leg $preset: configure, build, test"
  start=$(date +%s)
  if run_leg "$preset"; then
    outcome[$preset]=passed
  else
    outcome[$preset]=FAILED
    failed=1
  fi
  seconds[$preset]=$(( $(date +%s) - start ))
  echo "==== leg $preset: ${outcome[$preset]} in ${seconds[$preset]} s"
done

echo
for preset in "${legs[@]}"; do
  printf 'test.sh: %-15s %-7s %5d s\n' "$preset" "${outcome[$preset]}" "${seconds[$preset]}"
done
if [ "$failed" -ne 0 ]; then
  echo "test.sh: FAILED"
  exit 1
fi
echo "test.sh: all ${#legs[@]} legs passed"
