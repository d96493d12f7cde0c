#!/usr/bin/env bash
# Third-party FTDI clients and tshark as judges of the simulated FT2232H.
#
#   ftdi_judges.sh STANDIN FOLDER INTEROP DEFAULT_BOARD CHECK [MORLO]
#
# STANDIN is the folder of the libusb-1.0.so.0 stand-in, FOLDER this folder,
# INTEROP tests/interop (the six-device board and its TAP declarations),
# DEFAULT_BOARD boards/default.toml. CHECK is one of
#   openocd_probe     OpenOCD's ftdi driver probes the six-device board at
#                     several adapter speeds: every device with its IDCODE and
#                     instruction length, and the TCK OpenOCD computes is the
#                     TCK of the divisor the chip received
#   openocd_declared  with the TAPs declared, irscan/drscan read the board's
#                     registers; tshark reads the capture of the run with no
#                     expert error
#   openocd_limit     on the default board (good to 11 MHz) the probe finds
#                     the chain at 10 MHz and not at 15 MHz
#   openfpgaloader    openFPGALoader -c ft2232 --detect finds the FPGA
#                     (0x0362D093, IR 6) and the clock it reports is the chip's
#   tshark_stray      a stray reply byte planted in the OpenOCD run is flagged
#                     by tshark's MPSSE dissector
#   imports           the stand-in defines every libusb name that libftdi1,
#                     OpenOCD and openFPGALoader import
#   tshark_morlo      tshark reads the capture of a full morlo connect
#                     --target ftdi:// on the default board with no expert
#                     error (MORLO, the built morlo, is the sixth argument)
#
# MORLO_FTDI_SIM_PRELOAD (may be empty) is preloaded into the programs that load
# the stand-in. Every program runs under a time limit. Exit status 0 passed, 1 failed, 77
# a program is missing (scripts/setup.sh installs them).
set -uo pipefail

standin=$1
folder=$2
interop=$3
default_board=$4
check=$5
morlo=${6:-}
limit=60
# The sanitizer runtime the stand-in needs ahead of an uninstrumented program.
preload=${MORLO_FTDI_SIM_PRELOAD:-}
six_board=$interop/six_devices.toml
taps=$interop/six_devices_taps.cfg
# shellcheck source=../interop/openocd_taps.sh
. "$interop/openocd_taps.sh"

for program in openocd openFPGALoader tshark; do
  if ! command -v "$program" >/dev/null 2>&1; then
    echo "$program is not installed (scripts/setup.sh installs it): check not run"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAILED: $*"
  for log in "$work"/*.log; do
    [ -f "$log" ] && { echo "--- $(basename "$log")"; tail -n 60 "$log"; }
  done
  exit 1
}

# Runs a program against the stand-in with a board; the log in $work/NAME.log,
# the counters in $work/NAME.stats, the capture in $work/NAME.pcap.
with_standin() {
  local name=$1 board=$2
  shift 2
  env LD_LIBRARY_PATH="$standin${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" ${preload:+LD_PRELOAD="$preload"} \
    MORLO_FTDI_SIM_BOARD="$board" MORLO_FTDI_SIM_STATS="$work/$name.stats" \
    MORLO_FTDI_SIM_CAPTURE="$work/$name.pcap" \
    timeout "$limit" "$@" >"$work/$name.log" 2>&1
}

stat_of() { awk -v key="$2" '$1 == key { print $2 }' "$work/$1.stats"; }

# The board's devices nearest TDO first, as the TAP declarations give them.
expected=$(taps_expected "$taps")

openocd_run() {
  local name=$1 board=$2
  shift 2
  with_standin "$name" "$board" openocd -d3 -f "$folder/openocd_ftdi.cfg" "$@" ||
    fail "openocd ended with status $? ($name.log)"
}

# tshark on a capture: the frames it decoded as MPSSE, and its expert errors.
tshark_mpsse_frames() { tshark -r "$work/$1.pcap" -Y ftdi-mpsse 2>/dev/null | wc -l; }
tshark_errors() { tshark -r "$work/$1.pcap" -Y '_ws.expert.severity >= error' 2>"$work/$1.tshark.err"; }

case $check in
openocd_probe)
  for khz in 1000 6000 7000 15000 30000; do
    openocd_run "probe$khz" "$six_board" -c "adapter speed $khz" -c init -c scan_chain -c shutdown
    [ "$(scan_chain_rows "$work/probe$khz.log")" = "$expected" ] ||
      fail "at $khz kHz OpenOCD found $(scan_chain_rows "$work/probe$khz.log" | tr '\n' ';'), the board has $(echo "$expected" | tr '\n' ';')"
    actual=$(sed -n 's/.*mpsse_set_frequency(): actually \([0-9]*\) Hz.*/\1/p' "$work/probe$khz.log" | tail -n 1)
    chip=$(stat_of "probe$khz" chip1.A.tck_hz)
    [ -n "$actual" ] && [ "$actual" = "$chip" ] ||
      fail "at $khz kHz OpenOCD set ${actual:-no} Hz, the chip's divisor $(stat_of "probe$khz" chip1.A.divisor) gives ${chip:-no} Hz"
    [ "$actual" -le $((khz * 1000)) ] || fail "at $khz kHz the chip runs faster: $actual Hz"
    echo "adapter speed $khz kHz: divisor $(stat_of "probe$khz" chip1.A.divisor), TCK $chip Hz, $(echo "$expected" | wc -l) devices"
  done
  ;;

openocd_declared)
  declared_scans "$expected"
  with_standin declared "$six_board" openocd -f "$folder/openocd_ftdi.cfg" -f "$taps" -c "adapter speed 6000" -c init -c scan_chain "${declared_commands[@]}" \
    -c shutdown || fail "openocd ended with status $?"
  ! grep -q '^Error' "$work/declared.log" || fail "openocd reported an error"
  for line in "${declared_wanted[@]}"; do
    grep -qx "$line" "$work/declared.log" || fail "no line '$line' from OpenOCD's scans"
  done
  frames=$(tshark_mpsse_frames declared)
  [ "$frames" -gt 10 ] || fail "tshark decoded $frames MPSSE frames in the capture"
  errors=$(tshark_errors declared)
  [ -z "$errors" ] || fail "tshark's expert errors: $errors"
  echo "tshark: $frames MPSSE frames, no expert error"
  ;;

openocd_limit)
  openocd_run slow "$default_board" -c "adapter speed 10000" -c init -c scan_chain -c shutdown
  openocd_run fast "$default_board" -c "adapter speed 15000" -c init -c scan_chain -c shutdown
  board_rows="0x00000000 8
0x0682e02f 5
0x4ba00477 4"
  [ "$(scan_chain_rows "$work/slow.log")" = "$board_rows" ] ||
    fail "at 10 MHz OpenOCD found $(scan_chain_rows "$work/slow.log" | tr '\n' ';')"
  [ "$(stat_of fast chip1.A.tck_hz)" = 15000000 ] || fail "the chip runs $(stat_of fast chip1.A.tck_hz) Hz, not 15 MHz"
  [ "$(scan_chain_rows "$work/fast.log")" != "$board_rows" ] || fail "at 15 MHz, above the board's limit, OpenOCD still read the chain"
  echo "10 MHz: the chain; 15 MHz: $(scan_chain_rows "$work/fast.log" | tr '\n' ';')"
  ;;

openfpgaloader)
  with_standin detect "$folder/fpga_board.toml" openFPGALoader -c ft2232 --detect ||
    fail "openFPGALoader ended with status $?"
  grep -aEq 'idcode +0x362d093' "$work/detect.log" || fail "openFPGALoader did not find 0x0362D093"
  grep -a -A4 'idcode 0x362d093' "$work/detect.log" | grep -aEq 'irlength +6' || fail "no instruction length 6"
  grep -aEq 'idcode +0x4ba00477' "$work/detect.log" || fail "openFPGALoader did not find the second device"
  real=$(sed -n 's/.*-> real \([0-9.]*\)MHz.*/\1/p' "$work/detect.log")
  chip=$(awk -v hz="$(stat_of detect chip1.A.tck_hz)" 'BEGIN { printf "%.2f", hz / 1e6 }')
  [ -n "$real" ] && [ "$real" = "$chip" ] || fail "openFPGALoader reports ${real:-no} MHz, the chip runs $chip MHz"
  cat "$work/detect.log"
  ;;

tshark_stray)
  with_standin stray "$default_board" env MORLO_FTDI_SIM_STRAY_BYTE=2 \
    openocd -f "$folder/openocd_ftdi.cfg" -c init -c scan_chain -c shutdown
  errors=$(tshark_errors stray)
  echo "$errors" | grep -q 'FTDI MPSSE' || fail "tshark flagged no MPSSE frame: '$errors'"
  tshark -r "$work/stray.pcap" -q -z expert 2>/dev/null | grep -q 'Unable to associate response with command' ||
    fail "tshark's expert summary names no unmatched response"
  echo "tshark flagged: $errors"
  ;;

tshark_morlo)
  [ -x "$morlo" ] || fail "no morlo program given"
  with_standin connect "$default_board" "$morlo" connect "$default_board" --target ftdi:// ||
    fail "morlo connect ended with status $?"
  grep -q '^Result: code 0' "$work/connect.log" || fail "morlo connect did not succeed"
  frames=$(tshark_mpsse_frames connect)
  [ "$frames" -gt 10 ] || fail "tshark decoded $frames MPSSE frames in the capture"
  errors=$(tshark_errors connect)
  [ -z "$errors" ] || fail "tshark's expert errors: $errors"
  echo "tshark: $frames MPSSE frames of morlo connect, no expert error"
  ;;

imports)
  programs=(/usr/bin/openocd "$(command -v openFPGALoader)" "$(ldconfig -p | sed -n 's/.*libftdi1\.so\.2 .*=> //p' | head -n 1)")
  for program in "${programs[@]}"; do
    [ -f "$program" ] || fail "no file '$program' to read the imports of"
  done
  nm -D --undefined-only "${programs[@]}" | awk '$2 ~ /^libusb_/ { print $2 }' | sort -u >"$work/imported"
  nm -D --defined-only "$standin/libusb-1.0.so.0" | awk '{ print $3 }' | sort -u >"$work/defined"
  [ "$(wc -l <"$work/imported")" -ge 30 ] || fail "only $(wc -l <"$work/imported") libusb names imported"
  missing=$(comm -23 "$work/imported" "$work/defined")
  [ -z "$missing" ] || fail "the stand-in lacks $(echo "$missing" | tr '\n' ' ')"
  echo "$(wc -l <"$work/imported") libusb names imported, all defined by the stand-in"
  ;;

*)
  fail "unknown check '$check'"
  ;;
esac
echo "passed: $check"
