// A PropertySource served from a board file's [properties] table.
//
// The library reads its configuration through this table while a handle opens:
// the own node exists when the board file has a [properties] table, every
// property is found by its exact name, texts come with their lengths and stay
// valid as long as the source lives, and the typed reads convert the text the
// way a scan manager does. Numbers are read in C's automatic base (0x
// hexadecimal, a leading 0 octal, else decimal) and must fill the text. A truth
// value is one of the words "true", "yes", "on", "high", "one", "positive",
// "assert", "truth", "1" or "false", "no", "off", "low", "zero", "negative",
// "negate", "not", "0" (in any case), or else a number, true when not zero. The
// pod block's device query is answered from the board's device type, when the
// board names one.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "morlo/morlo.h"

namespace morlo::host {

// One property value text and where it came from ("boards/x.toml:12" or "--set").
struct PropertyValue {
    std::string text;
    std::string origin;
};

using PropertyMap = std::map<std::string, PropertyValue>;

// The source's own result codes, returned for reads it cannot answer.
enum BoardSourceResult : std::int32_t {
    BoardSourceNotANumber = -901,    // the text is not a number of the kind asked for
    BoardSourceNotATruth = -902,     // the text is neither a truth word nor a number
    BoardSourceBadReference = -903,  // a property reference or node the source never handed out
};

// The meaning of one of the codes above, or a null pointer for any other code.
const char *boardSourceResultMeaning(std::int32_t code);

class BoardPropertySource {
public:
    // ownNodeExists: whether the board file has a [properties] table at all.
    // deviceType: the type name of device 1, empty when the board names none.
    BoardPropertySource(const PropertyMap &properties, bool ownNodeExists, std::string deviceType);

    BoardPropertySource(const BoardPropertySource &) = delete;
    BoardPropertySource &operator=(const BoardPropertySource &) = delete;

    PropertySource *table() { return &table_; }
    void *context() { return this; }

    // Every typed read that failed, as "NAME (origin): 'text' is not ...".
    const std::vector<std::string> &conversionFailures() const { return failures_; }

private:
    static BoardPropertySource *self(void *context) { return static_cast<BoardPropertySource *>(context); }
    // The entry a reference names, or null for a reference never handed out.
    const PropertyMap::value_type *entry(PropertyRef property) const;
    std::int32_t fail(const PropertyMap::value_type &entry, const char *wanted, std::int32_t code);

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

    PropertyMap properties_;
    std::vector<const PropertyMap::value_type *> entries_;  // PropertyRef n names entries_[n - 1]
    bool ownNodeExists_;
    std::string deviceType_;
    std::vector<std::string> failures_;
    PropertySource table_{};
};

}  // namespace morlo::host
