#!/usr/bin/env bash
# Runs morlo against a `morlo serve` started for the run, and checks both.
#
#   served_run.sh --server MORLO --board BOARD [--protocol rbb|xvc] [--server-arg ARG]... [--status N]
#                 [--expect REGEX]... [--signal SIGNAL --after SECONDS [--within SECONDS]]
#                 [--interrupt SECONDS [--within SECONDS]] [--time-limit SECONDS] -- CLIENT ARGS...
#
# The server (of --protocol, default rbb) listens on a free loopback port; @PORT@ in the client's
# arguments becomes that port. The client must end with status N (default 0)
# within 120 s and its output match every REGEX. With --signal the server gets
# SIGNAL that many seconds after the client connected (KILL: killed mid-run;
# STOP: stalled, continued after the client has ended), and the client must
# end within --within seconds of the signal (default 60). Unless it was killed,
# the server must then end cleanly on SIGTERM. With --interrupt the client
# gets SIGINT (Ctrl-C) that many seconds after it connected, and once it has
# ended a next client must be served: a raw remote_bitbang read ('R') must get
# its reply. With --time-limit the client must end within that many seconds.
# --server-arg passes ARG to the server (a scripted server's misbehaviour).
# Status 77 (skipped): no server program (the Windows build uses the Linux
# build's).
set -u
server="" board="" protocol=rbb status=0 signal="" after=0 within=60 limit="" interrupt="" signalled=""
expect=() serverArgs=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  case "$1" in
    --server) server=$2; shift 2 ;;
    --board) board=$2; shift 2 ;;
    --protocol) protocol=$2; shift 2 ;;
    --server-arg) serverArgs+=("$2"); shift 2 ;;
    --status) status=$2; shift 2 ;;
    --expect) expect+=("$2"); shift 2 ;;
    --signal) signal=$2; shift 2 ;;
    --after) after=$2; shift 2 ;;
    --within) within=$2; shift 2 ;;
    --time-limit) limit=$2; shift 2 ;;
    --interrupt) interrupt=$2; shift 2 ;;
    *) echo "served_run.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
shift
if [ ! -x "$server" ]; then
  echo "no server program $server: build the linux preset first"; exit 77
fi
work=$(mktemp -d)
trap 'kill -KILL $serverPid 2>/dev/null; rm -rf "$work"' EXIT

"$server" serve "$board" --protocol "$protocol" --port 0 "${serverArgs[@]}" >"$work/serve.out" 2>"$work/serve.err" &
serverPid=$!
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/^morlo serve: listening on 127\.0\.0\.1:\([0-9][0-9]*\) .*/\1/p' "$work/serve.out")
  [ -n "$port" ] && break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "the server did not say where it listens"; cat "$work/serve.out" "$work/serve.err"; exit 1
fi

client=()
for arg in "$@"; do client+=("${arg//@PORT@/$port}"); done
clientStart=$(date +%s)
if [ -n "$interrupt" ]; then
  # Started itself, so that the Ctrl-C reaches it once, as from a terminal
  # (timeout would pass it on twice, and a second Ctrl-C ends morlo at once);
  # its time is bounded below.
  "${client[@]}" >"$work/client.out" 2>&1 &
else
  timeout 120 "${client[@]}" >"$work/client.out" 2>&1 &
fi
clientPid=$!
if [ -n "$signal" ] || [ -n "$interrupt" ]; then
  for _ in $(seq 600); do
    grep -q "connected" "$work/serve.err" && break
    sleep 0.1
  done
  if [ -n "$signal" ]; then
    sleep "$after"
    kill "-$signal" "$serverPid"
  else
    sleep "$interrupt"
    kill -INT "$clientPid"
    for _ in $(seq $(( within * 10 ))); do
      kill -0 "$clientPid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$clientPid" 2>/dev/null
  fi
  signalled=$(date +%s)
fi
wait "$clientPid"
got=$?
late=0
if [ -n "$signalled" ] && [ $(( $(date +%s) - signalled )) -gt "$within" ]; then late=1; fi
took=$(( $(date +%s) - clientStart ))
[ "$signal" = STOP ] && kill -CONT "$serverPid"
nextServed=""
if [ -n "$interrupt" ]; then
  # The next client: one read of TDO, then quit.
  if exec 3<>"/dev/tcp/127.0.0.1/$port"; then
    printf 'RQ' >&3
    read -r -n 1 -t 10 nextServed <&3
    exec 3<&-
  fi
fi

echo "--- client: ${client[*]} (status $got)"; cat "$work/client.out"
failed=0
if [ "$got" -ne "$status" ]; then echo "FAIL: client status $got, expected $status"; failed=1; fi
if [ "$late" -ne 0 ]; then echo "FAIL: the client ended more than $within s after its signal"; failed=1; fi
if [ -n "$interrupt" ] && [ "$nextServed" != 0 ] && [ "$nextServed" != 1 ]; then
  echo "FAIL: after the interrupted client the server did not serve the next one (reply '$nextServed')"; failed=1
fi
if [ -n "$limit" ] && [ "$took" -gt "$limit" ]; then echo "FAIL: the client took $took s, more than $limit s"; failed=1; fi
for pattern in "${expect[@]}"; do
  if ! grep -Eq -- "$pattern" "$work/client.out"; then echo "FAIL: no match for '$pattern'"; failed=1; fi
done
if [ "$signal" != KILL ]; then
  kill -TERM "$serverPid"
  wait "$serverPid"
  ended=$?
  if [ "$ended" -ne 0 ] || ! grep -q "morlo serve: stopped" "$work/serve.err"; then
    echo "FAIL: the server did not end cleanly on SIGTERM (status $ended)"; failed=1
  fi
fi
echo "--- server"; cat "$work/serve.out" "$work/serve.err"
exit $failed
