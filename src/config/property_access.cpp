// Calls through the caller's PropertySource, one routine per slot the
// library uses.
#include "config/property_access.h"

namespace morlo {

namespace {

// Turns the caller's table of function pointers into checked calls for the option blocks. Reading
// starts with openOwnNode, which fills the PropertyReader; findProperty then looks a name up under
// that node, and the reference it yields goes to getText or a typed getter. The typed getters
// share typedRead, which takes the slot as a member pointer and lets refusedAs swap a source's
// failure for the block's own code. No state is kept here, so context, table and node travel in
// the reader. Only openOwnNode checks the table pointer itself; the other routines rely on a
// reader it has filled.
std::int32_t refusedAs(std::int32_t result, std::int32_t refusal) {
    return result != MRL_SUCCESS && refusal != MRL_SUCCESS ? refusal : result;
}

// A typed read: the source converts the property's text itself; a refused
// read becomes `refusal` when the block names one.
template <typename Slot, typename Value>
std::int32_t typedRead(const PropertyReader &reader, Slot PropertySource::*slot, PropertyRef property, Value *value,
                       std::int32_t refusal) {
    const Slot function = reader.source->*slot;
    if (function == nullptr) return MRL_BAD_ARGUMENT;
    return refusedAs(function(reader.context, property, value), refusal);
}

}  // namespace

std::int32_t openOwnNode(void *context, const PropertySource *source, PropertyReader *reader, bool *present) {
    *present = false;
    // Both slots are checked before either is called, so a table without GetOwnNode is refused
    // before the source sees any call.
    if (source == nullptr || source->GetRootNode == nullptr || source->GetOwnNode == nullptr) return MRL_BAD_ARGUMENT;
    NodeId root = 0;
    const std::int32_t rootResult = source->GetRootNode(context, &root);
    if (rootResult != MRL_SUCCESS) return rootResult;
    NodeId own = 0;
    std::uint8_t exists = 0;
    const std::int32_t ownResult = source->GetOwnNode(context, &own, &exists);
    if (ownResult != MRL_SUCCESS) return ownResult;
    // Having no own node is a success that leaves the reader unfilled. This test must come before
    // the comparison with the root: without a node, `own` may still be 0 and could equal the
    // root's id by chance.
    if (exists == 0) return MRL_SUCCESS;
    // The library's properties never sit at the root of the configuration.
    if (own == root) return MRL_BAD_ARGUMENT;
    *reader = PropertyReader{context, source, own};
    *present = true;
    return MRL_SUCCESS;
}

std::int32_t findProperty(const PropertyReader &reader, const char *name, PropertyRef *property, bool *found) {
    *found = false;
    if (reader.source->FindProperty == nullptr) return MRL_BAD_ARGUMENT;
    // Starts at 0, so a source that succeeds without writing the flag counts as not having the
    // property.
    std::uint8_t exists = 0;
    *property = 0;
    const std::int32_t result = reader.source->FindProperty(reader.context, reader.node, name, property, &exists);
    if (result != MRL_SUCCESS) return result;
    *found = exists != 0;
    return MRL_SUCCESS;
}

std::int32_t getText(const PropertyReader &reader, PropertyRef property, const char **text, std::size_t *length) {
    *text = nullptr;
    *length = 0;
    if (reader.source->GetText == nullptr) return MRL_BAD_ARGUMENT;
    // The slot reports a 64-bit size, so a local receives it before it is narrowed to size_t; on
    // failure the outputs stay null and 0.
    std::uint64_t size = 0;
    const char *value = nullptr;
    const std::int32_t result = reader.source->GetText(reader.context, property, &size, &value);
    if (result != MRL_SUCCESS) return result;
    if (value == nullptr) return MRL_BAD_ARGUMENT;
    *text = value;
    *length = static_cast<std::size_t>(size);
    return MRL_SUCCESS;
}

std::int32_t getUnsigned(const PropertyReader &reader, PropertyRef property, std::uint32_t *value,
                         std::int32_t refusal) {
    return typedRead(reader, &PropertySource::GetUnsigned, property, value, refusal);
}

std::int32_t getSigned(const PropertyReader &reader, PropertyRef property, std::int32_t *value, std::int32_t refusal) {
    return typedRead(reader, &PropertySource::GetSigned, property, value, refusal);
}

std::int32_t getBoolean(const PropertyReader &reader, PropertyRef property, std::uint8_t *value, std::int32_t refusal) {
    return typedRead(reader, &PropertySource::GetBoolean, property, value, refusal);
}

std::int32_t getByte(const PropertyReader &reader, PropertyRef property, std::uint8_t *value, std::int32_t refusal) {
    return typedRead(reader, &PropertySource::GetByte, property, value, refusal);
}

std::int32_t findDeviceTypeName(const PropertyReader &reader, std::uint32_t number, const char **typeName) {
    *typeName = nullptr;
    if (reader.source->FindDevice == nullptr || reader.source->GetDeviceInfo == nullptr) return MRL_BAD_ARGUMENT;
    std::uint32_t device = 0;
    // Starts at 1, so a FindDevice that fails without writing the flag reads as no device, which
    // is why its result can be ignored.
    std::uint8_t notFound = 1;
    reader.source->FindDevice(reader.context, number, &device, &notFound);  // its result is not consulted
    if (notFound != 0) return MRL_SUCCESS;
    std::uint64_t info0 = 0, info1 = 0, info4 = 0;
    std::uint32_t info2 = 9, info3 = 0, info6 = 0, info7 = 0;
    const char *name = nullptr;
    // The name goes through a local, so whatever a failing call wrote there never reaches the
    // caller.
    if (reader.source->GetDeviceInfo(reader.context, device, &info0, &info1, &info2, &info3, &info4, &name, &info6,
                                     &info7) != MRL_SUCCESS) {
        return MRL_SUCCESS;
    }
    *typeName = name;
    return MRL_SUCCESS;
}

}  // namespace morlo
