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
#           FT2232H (tests/ftdi_sim's stand-in, folder in MORLO_FTDI_STANDIN),
#           read by morlo scan and morlo connect --target xvc://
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
  # openFPGALoader's XVC server in front of the simulated FT2232H (the
  # libusb stand-in of tests/ftdi_sim, its folder in MORLO_FTDI_STANDIN).
  standin=${MORLO_FTDI_STANDIN:-}
  if [ -z "$standin" ] || [ ! -e "$standin/libusb-1.0.so.0" ]; then
    echo "not run: the simulated FT2232H (tests/ftdi_sim's libusb stand-in) is not built in this leg"
    exit 77
  fi
  # Its server reads the keyboard and ends at the end of its input: a fifo
  # this script holds open keeps it serving until the script ends. It takes
  # the port it is given, one below the system's ephemeral range; on a port
  # in use it says "Socket bind error" and waits, so another is tried.
  mkfifo "$work/keys"
  exec 3<>"$work/keys"
  started=
  for _ in 1 2 3 4 5; do
    port=$((20000 + RANDOM % 10000))
    env LD_LIBRARY_PATH="$standin" MORLO_FTDI_SIM_BOARD="$folder/artix7.toml" \
      timeout $((4 * limit)) openFPGALoader -c ft2232 --xvc --port "$port" <"$work/keys" >"$work/server.log" 2>&1 &
    server=$!
    for _ in $(seq 100); do
      grep -aq "xvcServer instance" "$work/server.log" && started=yes && break 2
      grep -aq "Socket bind error" "$work/server.log" && break
      sleep 0.1
    done
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  done
  [ -n "$started" ] || fail "openFPGALoader's XVC server did not start: $(tr -d '\000' <"$work/server.log")"
  timeout $limit "$morlo" scan "$folder/artix7.toml" --target "xvc://127.0.0.1:$port" >"$work/scan.log" 2>&1
  scanned=$?
  cat "$work/scan.log"
  [ "$scanned" -eq 0 ] && grep -Eq '^  0 +0x0362D093 .* 6 ' "$work/scan.log" ||
    fail "morlo scan --target xvc:// did not read the Artix-7 behind openFPGALoader's XVC server"
  timeout $limit "$morlo" connect "$folder/artix7.toml" --target "xvc://127.0.0.1:$port" >"$work/connect.log" 2>&1 ||
    fail "morlo connect --target xvc:// failed"
  cat "$work/connect.log"
  grep -q '^Verdict: sound' "$work/connect.log" || fail "morlo connect --target xvc:// is not sound"
  # The chosen clock, programmed last, reached openFPGALoader's FTDI driver:
  # it logs each settck: as "requested <MHz, two decimals>MHz -> real ...".
  chosen=$(sed -n 's/^  chosen clock .* programmed, TCK \([0-9.]*\) MHz on the wire$/\1/p' "$work/connect.log")
  [ -n "$chosen" ] || fail "the verdict does not name the TCK set for the chosen clock"
  asked=$(printf '%.2f' "$chosen")
  # (Its log holds NUL bytes: -a reads it as text.)
  grep -a "requested" "$work/server.log" | tail -n 1 | grep -q "requested $asked""MHz" ||
    fail "openFPGALoader's server did not get the chosen TCK of $chosen MHz ($asked MHz) last"
  echo "--- openFPGALoader's XVC server"
  tr -d '\000' <"$work/server.log"
  ;;
*)
  echo "unknown check $check"
  exit 2
  ;;
esac
