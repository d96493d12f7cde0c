# Sourced by the scripts that test against `morlo serve` (and those that only
# want its scratch folder and fail): a scratch folder ($work), removed at exit,
# a server started on a free loopback port and stopped at exit, and fail,
# which prints every log of the scratch folder and exits 1.
#
#   . tests/support/serve_board.sh
#   serve_board MORLO LOG BOARD [SERVE OPTIONS...]   # sets $server and $port
work=$(mktemp -d)
server=
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*"
  for log in "$work"/*.log; do
    [ -f "$log" ] && { echo "--- $(basename "$log")"; cat "$log"; }
  done
  exit 1
}

# The server prints where it listens on its first line.
serve_board() {
  local morlo=$1 log=$2 board=$3
  shift 3
  # Emptied first: a log left by an earlier server must not name its port.
  : >"$log"
  # --foreground: stopping it then sends morlo serve one SIGTERM and nothing
  # more. Without it timeout follows up with SIGCONT to its process group,
  # which discards the SIGSTOP by which the leak checker of a sanitizer
  # build stops the exiting server, and that checker then waits for good.
  timeout --foreground 240 "$morlo" serve "$board" --port 0 "$@" >"$log" 2>&1 &
  server=$!
  port=
  for _ in $(seq 100); do
    port=$(sed -n 's/^morlo serve: listening on 127\.0\.0\.1:\([0-9][0-9]*\) .*/\1/p' "$log")
    [ -n "$port" ] && return 0
    kill -0 "$server" 2>/dev/null || fail "morlo serve ended before it listened"
    sleep 0.1
  done
  fail "morlo serve did not say where it listens within 10 s"
}
