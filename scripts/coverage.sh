#!/usr/bin/env bash
# Line and branch coverage of the library (src/) by the whole test suite: a
# GCC build with coverage counters in build/coverage, every test run once,
# then gcovr's per-file tables and the summary. Branches the compiler adds for
# exceptions and for code it proves unreachable are left out.
#
#   bash scripts/coverage.sh          # prints the tables and the summary
#   bash scripts/coverage.sh --html   # also writes build/coverage/html/index.html
set -uo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh || exit 1
build=build/coverage
# Atomic counters: the thread tests run connects on several threads at once,
# and plain counters would lose updates there (gcov then reads negative counts).
flags="--coverage -O0 -fprofile-update=atomic"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMORLO_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS=--coverage -DCMAKE_SHARED_LINKER_FLAGS=--coverage >/dev/null || exit 1
cmake --build "$build" -j "$(nproc)" || exit 1
find "$build" -name '*.gcda' -delete
# The coverage runtime adds exported names of its own to the shared libraries,
# so the checks of their exact export tables do not apply to this build.
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure -E '_exports_exactly_' || exit 1

report=(gcovr --root . --object-directory "$build" --filter 'src/' --exclude-unreachable-branches
        --exclude-throw-branches)
echo
echo "==== lines of src/"
"${report[@]}" --txt || exit 1
echo
echo "==== branches of src/"
"${report[@]}" --txt --branches || exit 1
if [ "${1:-}" = "--html" ]; then
  mkdir -p "$build/html"
  "${report[@]}" --html-details "$build/html/index.html" || exit 1
  echo "coverage.sh: $build/html/index.html"
fi
echo
# The summary goes with a table to a file of the build: gcovr checks that an
# output path can be written by creating and then deleting it, which would
# delete /dev/null itself.
"${report[@]}" --print-summary --txt "$build/summary.txt"
