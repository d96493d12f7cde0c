#!/usr/bin/env bash
# OpenOCD as an independent judge of `morlo serve` and of `morlo scan`.
#
#   openocd_interop.sh MORLO FOLDER CHECK
#
# MORLO is the built morlo program, FOLDER this folder (six_devices.toml, the
# TAPs OpenOCD is told of, its adapter config). CHECK is one of
#   autoprobe  OpenOCD probes the served chain on its own: every device, in
#              order, with the board's IDCODE and instruction length
#   declared   OpenOCD told of the TAPs (whole instruction captures checked)
#              finds them all, and irscan/drscan read the board's registers
#   agreement  morlo scan --target rbb://... finds what OpenOCD finds, and
#              morlo connect --target rbb://... reports the board's
#              instruction length and device count with code 0
#
# Each check starts its own server on a free port and ends it; every program
# runs under a time limit. Exit status 0 passed, 1 failed, 77 no OpenOCD.
set -uo pipefail

morlo=$1
folder=$2
check=$3
board=$folder/six_devices.toml
# shellcheck source=openocd_taps.sh
. "$folder/openocd_taps.sh"
taps=$folder/six_devices_taps.cfg
limit=60  # seconds for each program

if ! command -v openocd >/dev/null 2>&1; then
  echo "openocd is not installed (scripts/setup.sh installs it)"
  exit 77
fi

. "$folder/../support/serve_board.sh"
serve_board "$morlo" "$work/serve.log" "$board"
export MORLO_PORT=$port

# The board's devices nearest TDO first, as the TAP declarations give them.
expected=$(taps_expected "$taps")
[ "$(echo "$expected" | wc -l)" -ge 5 ] || fail "fewer than five TAPs in $taps"

# OpenOCD with the adapter config and more arguments; its whole log in $work/$1.log.
openocd_run() {
  local log=$work/$1.log
  shift
  timeout "$limit" openocd -f "$folder/morlo_serve.cfg" "$@" >"$log" 2>&1 ||
    fail "openocd ended with status $? ($log)"
  ! grep -q '^Error' "$log" || fail "openocd reported an error"
}

openocd_autoprobe() {
  openocd_run "$1" -c init -c scan_chain -c shutdown
  [ "$(scan_chain_rows "$work/$1.log")" = "$expected" ] ||
    fail "OpenOCD's probe found $(scan_chain_rows "$work/$1.log" | tr '\n' ';'), the board has $(echo "$expected" | tr '\n' ';')"
}

case $check in
autoprobe)
  openocd_autoprobe probe
  ;;

declared)
  declared_scans "$expected"
  openocd_run declared -f "$taps" -c init -c scan_chain "${declared_commands[@]}" -c shutdown
  found=$(awk '$2 ~ /\.tap$/ && $3 == "Y" { print $4 }' "$work/declared.log")
  [ "$found" = "$(echo "$expected" | cut -d' ' -f1)" ] || fail "OpenOCD found IDCODEs $(echo "$found" | tr '\n' ' ')"
  for line in "${declared_wanted[@]}"; do
    grep -qx "$line" "$work/declared.log" || fail "no line '$line' from OpenOCD's scans"
  done
  ;;

agreement)
  openocd_autoprobe probe
  timeout "$limit" "$morlo" scan "$board" --target "rbb://127.0.0.1:$port" >"$work/scan.log" 2>&1 ||
    fail "morlo scan ended with status $?"
  # The device rows: position, then the IDCODE or "none: bypass only", ...,
  # the instruction length.
  seen=$(awk '/^  [0-9]+ +(0x[0-9A-F]+|none: bypass only)/ {
                if ($2 == "none:") print "0x00000000", $5; else print tolower($2), $6 }' "$work/scan.log")
  [ "$seen" = "$(scan_chain_rows "$work/probe.log")" ] ||
    fail "morlo scan found $(echo "$seen" | tr '\n' ';'), OpenOCD $(scan_chain_rows "$work/probe.log" | tr '\n' ';')"

  total=$(echo "$expected" | awk '{ sum += $2 } END { print sum }')
  count=$(echo "$expected" | wc -l)
  timeout "$limit" "$morlo" connect "$board" --target "rbb://127.0.0.1:$port" >"$work/connect.log" 2>&1 ||
    fail "morlo connect ended with status $?"
  for pattern in "^  devices +$count, " "^  instruction path +$total bits" "^  data path +$count bits" \
    "^Result: code 0: success"; do
    grep -Eq "$pattern" "$work/connect.log" || fail "no line '$pattern' in the connect's report"
  done
  ;;

*)
  fail "unknown check '$check'"
  ;;
esac
echo "passed: $check"
