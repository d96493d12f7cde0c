// Scan-path length measurement: runs of ones and zeros are shifted through
// the instruction path and the data path (every device in bypass), and the
// place in the captured bits where the old contents give way to the new ones
// tells each path's length. Each path is measured twice, with ones and with
// zeros, and both must agree.
#pragma once

#include <cstdint>

#include "base/clock_setting.h"
#include "morlo/morlo.h"

namespace morlo {

struct PathMeasurement {
    std::uint8_t irStuckAtOne;
    std::uint8_t irStuckAtZero;
    std::int32_t irLengthByOnes;
    std::int32_t irLengthByZeros;
    std::int32_t irResult;
    std::uint8_t irLengthValid;
    std::uint8_t drStuckAtOne;
    std::uint8_t drStuckAtZero;
    std::int32_t drLengthByOnes;
    std::int32_t drLengthByZeros;
    std::int32_t drResult;
    std::uint8_t drLengthValid;
};

// What the measurement and the data test know of the scan path.
struct ScanPathSpec {
    std::uint8_t selectIr;  // the instruction path rather than the data path
    std::uint32_t pattern;
    std::uint32_t extraBits;  // bits the controller adds to every path
    std::uint32_t scanBits;
    std::uint8_t irLengthKnown;
    std::uint32_t irLength;
    std::uint8_t drLengthKnown;
    std::uint32_t drLength;
};

// The selectIr values of the two paths.
constexpr bool InstructionPath = true;
constexpr bool DataPath = false;

// The register and end state of a scan through one of the two paths.
struct ScanRoute {
    std::uint32_t registerId;
    std::uint32_t endState;
};
ScanRoute scanRoute(bool selectIr);

// Shortest scan count where a path is measured or tested.
constexpr std::uint32_t MinimumPathScanBits = 64;
// The longest single fill request while flushing or preparing a path.
constexpr std::uint32_t FillChunkBits = 2048;

// Fills the path with `bits` copies of fillBit in chunks of at most 2048
// bits, synchronising after each; the last chunk is not shortened.
std::int32_t fillPathInChunks(Handle *handle, bool selectIr, std::uint32_t bits, std::uint8_t fillBit);

// Fills the path with ones: every instruction register then holds the
// bypass instruction. Fewer than 64 bits is -272.
std::int32_t flushPath(Handle *handle, bool selectIr, std::uint32_t bits);

// The length a buffer of two captured halves shows: the ones variant looks
// for the first bit that is not one, the zeros variant for the first one.
std::int32_t locateTransition(const std::uint32_t *words, std::uint32_t scanBits, std::uint32_t extraBits,
                              bool onesVariant);

// Measures the paths whose lengths the description does not give and, with
// evaluate, judges the lengths (-230 to -235, *fault set). With resetOnFault
// a fault or scan error ends in a scan-path reset.
constexpr bool EvaluateLengths = true;
constexpr bool ResetPathOnFault = true, KeepPathOnFault = false;
std::int32_t measureScanPath(Handle *handle, const ScanPathSpec *path, PathMeasurement *measurement, bool evaluate,
                             bool resetOnFault, bool *fault);

// The connect sequence's measurement step: programs the beginning clock,
// measures, posts the outcome and the two lengths.
std::int32_t measurePathLengths(Handle *handle, ClockSetting *current, bool clockOff, PathMeasurement *measurement);

// The bits the controller adds to every path.
std::int32_t getExtraPathBits(Handle *handle, std::uint32_t *bits);

}  // namespace morlo
