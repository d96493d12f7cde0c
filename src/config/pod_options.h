// The pod and communication option block: how the library reaches the scan
// controller, and the pod's supply, voltage and serial-line settings.
#pragma once

#include <cstdint>
#include <new>

#include "config/property_access.h"
#include "morlo/morlo.h"

namespace morlo {

constexpr unsigned PodTextCapacity = 256;  // characters, without the terminating NUL

// Values of PodOptions::connectionKind.
enum ConnectionKind : std::uint32_t { ConnectionNone = 0, ConnectionPod = 1, ConnectionEcom = 2 };

struct PodOptions {
    std::uint8_t present = 0;
    char ecomDriver[PodTextCapacity + 1] = {};
    std::uint8_t ecomDriverGiven = 0;
    std::uint32_t ecomPort = 0;
    std::uint8_t ecomPortGiven = 0;
    char ecomSerial[PodTextCapacity + 1] = {};
    std::uint8_t ecomSerialGiven = 0;
    std::uint32_t ecomPortLegacy = 0;
    std::uint8_t ecomPortLegacyGiven = 0;
    char podDriver[PodTextCapacity + 1] = {};
    std::uint8_t podDriverGiven = 0;
    std::uint32_t podPort = 0;
    std::uint8_t podPortGiven = 0;
    char podSerial[PodTextCapacity + 1] = {};
    std::uint8_t podSerialGiven = 0;
    std::uint32_t connectionKind = ConnectionNone;
    const char *activeDriver = nullptr;   // points into this block
    std::uint32_t *activePort = nullptr;  // points into this block
    std::uint8_t podSupplyGiven = 0, podSupply = 0;
    std::uint8_t voltageSelectionGiven = 0, voltageSelection = 0;
    std::uint8_t podVoltageGiven = 0;
    std::uint32_t podVoltage = 0;
    std::uint8_t dualUart = 0;
    std::uint8_t uartThresholdGiven = 0;
    std::uint32_t uartThreshold = 0;
    std::uint8_t dualUartForRadarGiven = 0, dualUartForRadar = 1;
};

inline void initPodOptions(PodOptions *block) { new (block) PodOptions{}; }

// Reads the block's properties under the library's own node (see readOptionBlock).
std::int32_t readPodOptions(const PropertyReader &reader, PodOptions *block);

// Chooses the active connection on the handle's own copy of the block.
std::int32_t postProcessPodOptions(PodOptions *block);

}  // namespace morlo
