// The one place that calls through the caller's PropertySource. Each routine
// checks the slot it needs (a null table or slot is refused with
// MRL_BAD_ARGUMENT, never called), makes the call with the caller's context
// first and passes the source's result on unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/result.h"
#include "morlo/morlo.h"

namespace morlo {

// The caller's source and the node that holds this library's properties.
struct PropertyReader {
    void *context;
    const PropertySource *source;
    NodeId node;
};

// Looks up the library's own node for one option block. `present` is false
// when there is none (the block keeps its initial values); an own node that
// is the root node is refused.
std::int32_t openOwnNode(void *context, const PropertySource *source, PropertyReader *reader, bool *present);

// Reads one option block: looks up the library's own node and, when there is
// one, marks the block present and reads its properties under that node;
// without one the block keeps its initial values.
template <typename Block>
std::int32_t readOptionBlock(std::int32_t (*readProperties)(const PropertyReader &, Block *), void *context,
                             const PropertySource *source, Block *block) {
    PropertyReader reader{};
    bool present = false;
    MORLO_TRY(openOwnNode(context, source, &reader, &present));
    if (!present) return MRL_SUCCESS;
    block->present = 1;
    return readProperties(reader, block);
}

std::int32_t findProperty(const PropertyReader &reader, const char *name, PropertyRef *property, bool *found);

// The property's text and its length; a source that reports success without
// a text is refused.
std::int32_t getText(const PropertyReader &reader, PropertyRef property, const char **text, std::size_t *length);

// Typed reads of a found property. A nonzero result of the source becomes
// `refusal` when one is given (a block's own failure code), and is passed
// on unchanged otherwise; a missing slot is MRL_BAD_ARGUMENT either way.
std::int32_t getUnsigned(const PropertyReader &reader, PropertyRef property, std::uint32_t *value,
                         std::int32_t refusal = MRL_SUCCESS);
std::int32_t getSigned(const PropertyReader &reader, PropertyRef property, std::int32_t *value,
                       std::int32_t refusal = MRL_SUCCESS);
std::int32_t getBoolean(const PropertyReader &reader, PropertyRef property, std::uint8_t *value,
                        std::int32_t refusal = MRL_SUCCESS);
std::int32_t getByte(const PropertyReader &reader, PropertyRef property, std::uint8_t *value,
                     std::int32_t refusal = MRL_SUCCESS);

// The device-type name of the device that FindDevice yields for `number`;
// `typeName` stays null when no device is found or GetDeviceInfo fails
// (neither fails the caller: only a missing slot does).
std::int32_t findDeviceTypeName(const PropertyReader &reader, std::uint32_t number, const char **typeName);

}  // namespace morlo
