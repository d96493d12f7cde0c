#!/usr/bin/env bash
# The progress line on a terminal: `morlo connect --json` under a pseudo
# terminal (script) shows it on stderr while the JSON on stdout stays clean,
# and --quiet shows none. Status 77 (skipped): no `script` program.
#
#   progress_on_terminal.sh MORLO CHECKER SCHEMA
set -u
morlo=$1 checker=$2 schema=$3
command -v script >/dev/null || { echo "no script program to give morlo a terminal"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for run in shown quiet; do
  flag=""
  [ "$run" = quiet ] && flag=--quiet
  timeout 120 script -qec "'$morlo' connect --json $flag > '$work/$run.json'" /dev/null >"$work/$run.terminal" 2>&1
  status=$?
  if [ "$status" -ne 0 ]; then echo "FAIL: $run: exit status $status"; cat "$work/$run.terminal"; failed=1; fi
  if grep -q "morlo connect:" "$work/$run.json"; then echo "FAIL: $run: the progress line is in the JSON"; failed=1; fi
  if ! "$checker" "$schema" "$work/$run.json"; then echo "FAIL: $run: the JSON does not keep to the schema"; failed=1; fi
done
if ! grep -q "morlo connect: " "$work/shown.terminal"; then
  echo "FAIL: no progress line on the terminal"; cat -v "$work/shown.terminal"; failed=1
fi
if grep -q "morlo connect: " "$work/quiet.terminal"; then
  echo "FAIL: a progress line with --quiet"; cat -v "$work/quiet.terminal"; failed=1
fi
exit $failed
