# Sourced by the scripts that judge a board with OpenOCD: what its TAP
# declarations say and what OpenOCD's scans of them must show.

# The declared devices nearest TDO first, "IDCODE IR-length" each
# (0x00000000 for none).
taps_expected() {
  local taps=$1
  sed -n 's/^jtag newtap \([a-z0-9]*\) tap -irlen \([0-9]*\).*/\1 \2/p' "$taps" |
    while read -r name length; do
      id=$(sed -n "s/^jtag newtap $name tap .*-expected-id \(0x[0-9a-f]*\).*/\1/p" "$taps")
      echo "${id:-0x00000000} $length"
    done
}

# The devices of OpenOCD's scan_chain table in a log: "IDCODE IR-length" each.
scan_chain_rows() {
  awk '$2 ~ /\.tap$/ && $3 == "Y" { print $4, $6 }' "$1"
}

# Fills the arrays declared_commands (OpenOCD -c arguments) and
# declared_wanted (the lines they must print) from taps_expected's rows:
# irscan 0 selects IDCODE on a device that has one (BYPASS on the other);
# all ones selects BYPASS, which captures 0.
declared_scans() {
  declared_commands=()
  declared_wanted=()
  local index=0 id length tap ones
  while read -r id length; do
    tap=d$index.tap
    if [ "$id" = 0x00000000 ]; then
      declared_commands+=(-c "irscan $tap 0" -c "echo \"read $tap [drscan $tap 1 1]\"")
      declared_wanted+=("read $tap 00")
    else
      ones=$(printf '0x%x' $(((1 << length) - 1)))
      declared_commands+=(-c "irscan $tap 0" -c "echo \"read $tap [drscan $tap 32 0]\""
        -c "irscan $tap $ones" -c "echo \"bypass $tap [drscan $tap 1 1]\"")
      declared_wanted+=("read $tap ${id#0x}" "bypass $tap 00")
    fi
    index=$((index + 1))
  done <<<"$1"
}
