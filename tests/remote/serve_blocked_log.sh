#!/usr/bin/env bash
# morlo serve with its standard error a FIFO that is held open and never read:
# 1000 clients that connect and leave log far more than a pipe holds, yet the
# server goes on accepting them, serves a real scan after them, and ends on
# SIGTERM within a few seconds.
#
#   serve_blocked_log.sh MORLO BOARD
set -u
morlo=$1 board=$2
work=$(mktemp -d)
serverPid=""
trap '[ -n "$serverPid" ] && kill -KILL "$serverPid" 2>/dev/null; rm -rf "$work"' EXIT
mkfifo "$work/log"
exec 3<>"$work/log"  # the reader that never reads
"$morlo" serve "$board" --port 0 >"$work/out" 2>"$work/log" &
serverPid=$!
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/^morlo serve: listening on 127\.0\.0\.1:\([0-9][0-9]*\) .*/\1/p' "$work/out")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "FAIL: the server did not say where it listens"; exit 1; }

start=$(date +%s)
for _ in $(seq 1000); do
  { exec 4<>"/dev/tcp/127.0.0.1/$port"; } 2>/dev/null && exec 4>&-
done
echo "1000 clients came and went in $(( $(date +%s) - start )) s"

timeout 30 "$morlo" scan "$board" --target "rbb://127.0.0.1:$port" --deadline 20 >"$work/scan" 2>&1
scanned=$?
failed=0
if [ "$scanned" -ne 0 ]; then echo "FAIL: the scan after the flood ended with status $scanned"; cat "$work/scan"; failed=1; fi

kill -TERM "$serverPid"
for _ in $(seq 50); do kill -0 "$serverPid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$serverPid" 2>/dev/null; then
  echo "FAIL: the server did not end within 5 s of SIGTERM"; failed=1
else
  wait "$serverPid"; ended=$?
  [ "$ended" -eq 0 ] || { echo "FAIL: the server ended with status $ended"; failed=1; }
fi
serverPid=""
[ "$failed" -eq 0 ] && echo "the server served on and ended on SIGTERM with its log blocked"
exit $failed
