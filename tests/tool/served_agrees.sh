#!/usr/bin/env bash
# A board served by `morlo serve` looks the same through morlo's client as
# the board itself does: the chain view (scan) or the result and verdict
# (connect) of the run against the served board match the local run's.
#
#   served_agrees.sh MORLO PROTOCOL COMMAND BOARD...
#
# PROTOCOL is rbb or xvc; COMMAND scan or connect. Each board is served on a
# free loopback port for its run; every program runs under a time limit.
set -u
morlo=$1 protocol=$2 command=$3
shift 3
. "$(dirname "$0")/../support/serve_board.sh"

# The part of a report that must agree: the chain view for scan; the
# result, the verdict and its problems for connect (its clocks aside: a wire
# with a clock of its own names the TCK it set, one without names none).
part() {
  if [ "$command" = scan ]; then
    awk '/^Chain/ { on = 1; print; next } on && /^  / { print; next } { on = 0 }' "$1"
  else
    sed -n '/^Result:/,$p' "$1" | grep -E '^(Result|Verdict)|^  (problem|  )'
  fi
}

failed=0
for board in "$@"; do
  name=$(basename "$board")
  timeout 60 "$morlo" "$command" "$board" >"$work/local.out" 2>&1
  localStatus=$?
  serve_board "$morlo" "$work/serve.log" "$board" --protocol "$protocol" --once
  timeout 60 "$morlo" "$command" "$board" --target "$protocol://127.0.0.1:$port" >"$work/remote.out" 2>&1
  remoteStatus=$?
  wait "$server"
  server=
  part "$work/local.out" >"$work/local.part"
  part "$work/remote.out" >"$work/remote.part"
  if [ ! -s "$work/local.part" ]; then
    echo "FAIL $name: the local run shows nothing to compare"; cat "$work/local.out"; failed=1
  elif [ "$localStatus" -ne "$remoteStatus" ] || ! diff -u "$work/local.part" "$work/remote.part"; then
    echo "FAIL $name: $protocol $command differs from the local run (status $localStatus, served $remoteStatus)"
    cat "$work/remote.out"
    failed=1
  else
    echo "ok $name: $protocol $command as the local run (status $localStatus)"
  fi
done
exit $failed
