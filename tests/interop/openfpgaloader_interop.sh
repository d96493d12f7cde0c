#!/usr/bin/env bash
# openFPGALoader (Debian's openfpgaloader) as an independent judge of the XVC
# wire both ways.
#
#   openfpgaloader_interop.sh MORLO FOLDER CHECK
#
# MORLO is the built morlo program, FOLDER this folder (artix7.toml: one
# device whose IDCODE openFPGALoader knows). CHECK is one of
#   server  openFPGALoader's XVC client detects the device of
#           `morlo serve --protocol xvc`, and each --freq it is given reaches
#           the served board as the period it asked for
#   client  openFPGALoader as an XVC server in front of the simulated
#           FT2232H (tests/ftdi_sim), read by morlo scan and morlo connect
#           --target xvc://
#
# Each check runs its own server on a free port and ends it; every program
# runs under a time limit. Exit status 0 passed, 1 failed, 77 not run.
set -uo pipefail

morlo=$1
folder=$2
check=$3
limit=60  # seconds for each program

if ! command -v openFPGALoader >/dev/null 2>&1; then
  echo "openFPGALoader is not installed (scripts/setup.sh installs it)"
  exit 77
fi

. "$folder/../support/serve_board.sh"

case "$check" in
server)
  serve_board "$morlo" "$work/serve.log" "$folder/artix7.toml" --protocol xvc
  # openFPGALoader sends settck: with floor(1e9 / Hz) ns.
  for freq in 4000000 6000000 10000000; do
    period=$((1000000000 / freq))
    timeout $limit openFPGALoader -c xvc-client --ip 127.0.0.1 --port "$port" --freq "$freq" --detect \
      >"$work/detect_$freq.log" 2>&1 || fail "openFPGALoader --detect at $freq Hz failed"
    cat "$work/detect_$freq.log"
    for expected in "idcode 0x362d093" "family artix a7 35t" "irlength 6"; do
      grep -q "$expected" "$work/detect_$freq.log" || fail "openFPGALoader at $freq Hz did not print '$expected'"
    done
    grep -q "TCK period $period ns asked, $period ns set" "$work/serve.log" ||
      fail "the served board did not get the period of $period ns openFPGALoader asked for at $freq Hz"
  done
  echo "--- morlo serve"
  cat "$work/serve.log"
  ;;
client)
  echo "not run: openFPGALoader -c ft2232 --xvc in front of the simulated FT2232H is not written yet" \
    "(tests/ftdi_sim: $([ -d "$folder/../ftdi_sim" ] && echo present || echo absent))"
  exit 77
  ;;
*)
  echo "unknown check $check"
  exit 2
  ;;
esac
