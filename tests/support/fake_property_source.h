// A PropertySource for unit tests: a recording and scripting layer over the
// tool's own BoardPropertySource, so the library is always tested against the
// conversions a real caller makes (numbers in C's automatic base, the board
// file's truth words). The layer records every call, and can be told to fail
// single calls, to hide the own node or make it the root node, and to answer
// the pod block's device query.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/board_property_source.h"
#include "morlo/morlo.h"

namespace morlo::test {

class FakePropertySource {
public:
    FakePropertySource();

    // The properties under the library's own node.
    void set(const std::string &name, const std::string &text);
    void erase(const std::string &name);

    bool ownNodeExists = true;   // GetOwnNode reports a node
    bool ownNodeIsRoot = false;  // ... and it is the root node

    // Forced results: a nonzero result of FindProperty / GetText / a typed read
    // for one property name.
    std::map<std::string, std::int32_t> failFind, failText, failTyped;

    // Whether FindDevice finds a device for the number 1, its type name, and a
    // forced result of GetDeviceInfo.
    bool deviceFound = false;
    std::string deviceTypeName;
    std::int32_t deviceInfoResult = 0;
    // What FindDevice's identifier and found-nothing byte, and GetDeviceInfo's
    // third out value, held on entry; with silentFindDevice FindDevice
    // succeeds and writes nothing.
    std::vector<std::pair<std::uint32_t, std::uint8_t>> findDeviceOnEntry;
    std::vector<std::uint32_t> deviceInfoThirdOnEntry;
    bool silentFindDevice = false;
    // What GetOwnNode's exists byte and each FindProperty's found byte held on
    // entry; with the silent switches set they succeed and write nothing.
    std::vector<std::uint8_t> ownNodeExistsOnEntry, foundOnEntry;
    bool silentOwnNode = false, silentFindProperty = false;
    // GetText hands out the text but leaves its length unwritten.
    bool silentTextLength = false;

    // Every property name passed to FindProperty, in order.
    std::vector<std::string> lookups;
    // Every call, as "Slot name" (for example "GetUnsigned KOVIT.SLOWFRQ").
    std::vector<std::string> calls;

    PropertySource *table() { return &table_; }
    void *context() { return this; }

private:
    static FakePropertySource *self(void *context) { return static_cast<FakePropertySource *>(context); }
    // The board source over the properties and scripts as they are now; made
    // anew when they changed since the last call.
    host::BoardPropertySource &board();
    // Records a call on a property reference; the forced result for its name
    // in `forced`, or 0.
    std::int32_t recordRead(const char *slot, PropertyRef property, const std::map<std::string, std::int32_t> &forced);

    static int32_t getRootNode(void *context, NodeId *node);
    static int32_t getOwnNode(void *context, NodeId *node, uint8_t *exists);
    static int32_t findProperty(void *context, NodeId node, const char *name, PropertyRef *property, uint8_t *found);
    static int32_t getText(void *context, PropertyRef property, uint64_t *length, const char **text);
    static int32_t getUnsigned(void *context, PropertyRef property, uint32_t *value);
    static int32_t getSigned(void *context, PropertyRef property, int32_t *value);
    static int32_t getBoolean(void *context, PropertyRef property, uint8_t *value);
    static int32_t getByte(void *context, PropertyRef property, uint8_t *value);
    static int32_t findDevice(void *context, uint32_t number, uint32_t *device, uint8_t *notFound);
    static int32_t getDeviceInfo(void *context, uint32_t device, uint64_t *, uint64_t *, uint32_t *, uint32_t *,
                                 uint64_t *, const char **typeName, uint32_t *, uint32_t *);

    host::PropertyMap properties_;
    std::map<PropertyRef, std::string> names_;  // the name each handed-out reference stands for
    std::unique_ptr<host::BoardPropertySource> board_;
    bool boardCurrent_ = false;
    bool boardOwnNode_ = false;
    std::string boardDeviceType_;
    PropertySource table_{};
};

}  // namespace morlo::test
