#!/usr/bin/env bash
# morlo --target ftdi:// against the simulated FT2232H of the libusb stand-in
# (tests/ftdi_sim), with OpenOCD's ftdi driver as the judge of the chain.
#
#   ftdi_probe_runs.sh MORLO STANDIN_DIR SOURCE_DIR CHECK
#
# MORLO is the built morlo program, STANDIN_DIR the folder of the stand-in's
# libusb-1.0.so.0 (put first on the library path of every program here),
# SOURCE_DIR the source tree. CHECK is one of
#   agreement  morlo scan and OpenOCD's probe agree on every device of the
#              six-device board (IDCODE and instruction length, in order)
#   search     morlo connect on the default board, its target raised so that
#              the search climbs past the board's 11 MHz limit: the fastest
#              pass runs at or below it, the lowest failure above it, and the
#              verdict names the chosen clock's TCK, the divisor the chip holds
#   fixed      a fixed clock above the limit fails its data test
#   faults     unplugged, busy, permission denied, no such device, a short
#              read, a reply out of step: the right code, a note naming the
#              fault, exit status 1 and no wait beyond the progress timeout
# MORLO_FTDI_SIM_PRELOAD, when set, is preloaded into OpenOCD (the sanitizer
# runtimes the stand-in carries in that leg). Every program runs under a time limit. Exit status 0 passed, 1 failed, 77
# OpenOCD missing (agreement only).
set -uo pipefail

morlo=$1
export LD_LIBRARY_PATH=$2${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
source_dir=$3
check=$4
limit=60

# shellcheck source=../interop/openocd_taps.sh
source "$source_dir/tests/interop/openocd_taps.sh"

# The scratch folder ($work) and fail; no server is started here.
# shellcheck source=../support/serve_board.sh
source "$source_dir/tests/support/serve_board.sh"
export MORLO_FTDI_SIM_STATS=$work/stats

# morlo with its text report in $work/$1.log; the exit status in $status.
morlo_run() {
  local log=$work/$1.log
  shift
  timeout "$limit" "$morlo" "$@" >"$log" 2>&1
  status=$?
  [ "$status" -ne 124 ] || fail "morlo $* did not end within $limit s"
}

# A frequency of the report ("10 MHz", "457.98 Hz", "1.5 kHz") in hertz.
hertz() {
  awk -v text="$1" 'BEGIN {
    split(text, part, " "); scale = part[2] == "MHz" ? 1e6 : part[2] == "kHz" ? 1e3 : 1
    printf "%.0f\n", part[1] * scale }'
}

# The TCK the verdict row names: "... programmed, TCK 10 MHz on the wire".
verdict_tck() {
  sed -n "s/^  $1 .* programmed, TCK \\(.*\\) on the wire\$/\\1/p" "$work/$2.log"
}

case $check in
agreement)
  command -v openocd >/dev/null 2>&1 || { echo "openocd is not installed (scripts/setup.sh installs it)"; exit 77; }
  export MORLO_FTDI_SIM_BOARD=$source_dir/tests/interop/six_devices.toml
  env ${MORLO_FTDI_SIM_PRELOAD:+LD_PRELOAD="$MORLO_FTDI_SIM_PRELOAD"} timeout "$limit" openocd -c 'adapter driver ftdi' -c 'ftdi vid_pid 0x0403 0x6010' \
    -c 'ftdi layout_init 0x0008 0x000b' -c 'adapter speed 1000' -c 'transport select jtag' \
    -c init -c scan_chain -c shutdown >"$work/openocd.log" 2>&1 || fail "openocd ended with status $?"
  openocd_rows=$(scan_chain_rows "$work/openocd.log")
  expected=$(taps_expected "$source_dir/tests/interop/six_devices_taps.cfg")
  [ "$openocd_rows" = "$expected" ] ||
    fail "OpenOCD found $(echo "$openocd_rows" | tr '\n' ';'), the board has $(echo "$expected" | tr '\n' ';')"
  morlo_run scan scan "$MORLO_FTDI_SIM_BOARD" --target ftdi://
  [ "$status" -eq 0 ] || fail "morlo scan ended with status $status"
  seen=$(awk '/^  [0-9]+ +(0x[0-9A-F]+|none: bypass only)/ {
                if ($2 == "none:") print "0x00000000", $5; else print tolower($2), $6 }' "$work/scan.log")
  [ "$seen" = "$openocd_rows" ] ||
    fail "morlo scan found $(echo "$seen" | tr '\n' ';'), OpenOCD $(echo "$openocd_rows" | tr '\n' ';')"
  ;;

search)
  morlo_run connect connect --target ftdi:// --set KOVIT.TCLK_FREQUENCY=24
  [ "$status" -eq 0 ] || fail "morlo connect ended with status $status"
  pass=$(hertz "$(verdict_tck 'fastest pass' connect)")
  failure=$(hertz "$(verdict_tck 'lowest failure' connect)")
  chosen=$(hertz "$(verdict_tck 'chosen clock' connect)")
  [ -n "$pass" ] && [ -n "$failure" ] && [ -n "$chosen" ] || fail "the verdict names no TCK on the wire"
  [ "$pass" -le 11000000 ] || fail "the fastest pass ran at $pass Hz, above the board's 11 MHz"
  [ "$failure" -gt 11000000 ] || fail "the lowest failure ran at $failure Hz, within the board's 11 MHz"
  # The chosen TCK is a divisor's, 60 MHz / ((1 + d) * 2), and the one the chip holds.
  divisor=$(awk -v hz="$chosen" 'BEGIN { d = 60e6 / (2 * hz) - 1; r = int(d + 0.5);
                                         if (d - r < 1e-6 && r - d < 1e-6) print r }')
  [ -n "$divisor" ] || fail "the chosen TCK $chosen Hz is no divisor's"
  grep -qx "chip1.A.divisor $divisor" "$work/stats" || fail "the chip holds $(grep divisor "$work/stats"), not $divisor"
  grep -qx "chip1.A.divide_by_5 0" "$work/stats" || fail "the chip runs with divide-by-5 on"
  grep -Eq "^  TCK on the wire +[0-9.]+ [kM]?Hz" "$work/connect.log" || fail "the board facts name no TCK on the wire"
  echo "fastest pass at $pass Hz, lowest failure at $failure Hz, chosen $chosen Hz (divisor $divisor)"
  ;;

fixed)
  morlo_run fixed connect --target ftdi:// --set KOVIT.TCLK_PROGRAM=specific --set KOVIT.TCLK_FREQUENCY=20
  [ "$status" -eq 1 ] || fail "a fixed 20 MHz (TCK 15 MHz) connect ended with status $status"
  grep -Eq '^  try +1  fixed +20 MHz .*data mismatch  \(TCK 15 MHz\)$' "$work/fixed.log" ||
    fail "no failed data test at the fixed clock's 15 MHz TCK"
  grep -q '^Result: code -516:' "$work/fixed.log" || fail "not the fixed clock's strict failure"
  ;;

faults)
  # name, variables, target, progress timeout, the result code, a text of the note
  while IFS='|' read -r name variables target code text; do
    start=$(date +%s)
    # shellcheck disable=SC2086
    env $variables timeout "$limit" "$morlo" connect --target "$target" --progress-timeout 1 \
      >"$work/$name.log" 2>&1
    status=$?
    elapsed=$(($(date +%s) - start))
    [ "$status" -eq 1 ] || fail "$name: exit status $status, not 1"
    [ "$elapsed" -le 10 ] || fail "$name: the run took $elapsed s"
    grep -q "^Result: code $code:" "$work/$name.log" || fail "$name: not code $code"
    grep -Fq "$text" "$work/$name.log" || fail "$name: no note with '$text'"
    echo "$name: code $code in $elapsed s"
  done <<'CASES'
busy|MORLO_FTDI_SIM_BUSY=1|ftdi://|-9502|interface A is held by another program
denied|MORLO_FTDI_SIM_DENY=1|ftdi://|-9501|ATTRS{idVendor}=="0403", ATTRS{idProduct}=="6010"
no_device|MORLO_FTDI_SIM_CHIPS=ft2232h|ftdi://0403:6014|-9500|the USB devices present: 0403:6010 (bus 1 device 2
unplugged|MORLO_FTDI_SIM_UNPLUG_AFTER=3|ftdi://|-9503|the probe was unplugged
unplugged_mid_search|MORLO_FTDI_SIM_UNPLUG_AFTER=25|ftdi://|-503|the probe was unplugged
short_read|MORLO_FTDI_SIM_SHORT_READ=2|ftdi://|-9505|1 of 2 reply bytes in
stray_byte|MORLO_FTDI_SIM_STRAY_BYTE=2|ftdi://|-9504|where the commands sent ask for
CASES
  ;;

*)
  fail "unknown check '$check'"
  ;;
esac
echo "passed: $check"
