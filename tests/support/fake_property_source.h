// A PropertySource for unit tests, driven by a map of property name to text.
// It records every lookup, converts texts the way a scan manager would, and
// can be told to fail single calls.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "morlo/morlo.h"

namespace morlo::test {

class FakePropertySource {
public:
    FakePropertySource();

    // The properties under the library's own node.
    void set(const std::string &name, const std::string &text) { properties_[name] = text; }
    void erase(const std::string &name) { properties_.erase(name); }

    bool ownNodeExists = true;   // GetOwnNode reports a node
    bool ownNodeIsRoot = false;  // ... and it is the root node

    // Forced results: a nonzero result of FindProperty / GetText / a typed read
    // for one property name.
    std::map<std::string, std::int32_t> failFind, failText, failTyped;

    // The device that FindDevice yields for the number 1, and its type name.
    bool deviceFound = false;
    std::string deviceTypeName;
    std::int32_t deviceInfoResult = 0;

    // Every property name passed to FindProperty, in order.
    std::vector<std::string> lookups;
    // Every call, as "Slot name" (for example "GetUnsigned KOVIT.SLOWFRQ").
    std::vector<std::string> calls;

    PropertySource *table() { return &table_; }
    void *context() { return this; }

private:
    static FakePropertySource *self(void *context) { return static_cast<FakePropertySource *>(context); }
    const std::string *textOf(PropertyRef property, const char *slot);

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

    std::map<std::string, std::string> properties_;
    std::vector<std::string> refs_;  // PropertyRef n - 1 names refs_[n - 1]
    PropertySource table_{};
};

// The result the fake returns for a text it cannot convert.
constexpr std::int32_t FakeConversionFailure = -9001;

}  // namespace morlo::test
