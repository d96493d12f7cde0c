/*
 * Separates the data in received USB packets from their status bytes, and sizes reads to leave
 * room for both.
 */
#include "ftdi/in_packets.h"

#include <algorithm>

namespace morlo::ftdi {

constexpr std::size_t StatusBytes = 2;

void appendPacketData(const uint8_t *in, std::size_t length, std::size_t packetSize, std::vector<uint8_t> *data) {
    for (std::size_t at = 0; at < length; at += packetSize) {
        const std::size_t packet = std::min(packetSize, length - at);
        if (packet > StatusBytes) data->insert(data->end(), in + at + StatusBytes, in + at + packet);
    }
}

std::size_t packetBytesFor(std::size_t dataBytes, std::size_t packetSize) {
    const std::size_t perPacket = packetSize - StatusBytes;
    // With 512-byte packets 1000 data bytes need two, so 1024; zero still asks for one.
    return std::max<std::size_t>(1, (dataBytes + perPacket - 1) / perPacket) * packetSize;
}

}  // namespace morlo::ftdi
