// The data of a bulk IN transfer from an FTDI chip: every USB packet starts
// with two modem-status bytes, which are not data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace morlo::ftdi {

// Appends the data of length bytes received in packets of packetSize bytes
// (the last may be shorter) to *data.
void appendPacketData(const uint8_t *in, std::size_t length, std::size_t packetSize, std::vector<uint8_t> *data);

// The bytes a transfer needs to carry dataBytes of data in packets of
// packetSize: whole packets, each with its two status bytes.
std::size_t packetBytesFor(std::size_t dataBytes, std::size_t packetSize);

}  // namespace morlo::ftdi
