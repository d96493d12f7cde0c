/*
 * Answers the library's configuration queries from a private copy of the board's properties. The
 * table holds static functions, and each one that needs the board's data gets the source back from
 * the context pointer, so table() and context() of the same object belong together. A lookup by
 * name yields a numeric reference, and the typed reads turn that reference back into an entry and
 * convert its text on each call. The functions return 0 when they have answered, including the
 * answer that something does not exist, and a negative code otherwise. The properties stay
 * unchanged after construction; only the list of failed conversions grows.
 */
#include "host/board_property_source.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <utility>

namespace morlo::host {
namespace {

constexpr NodeId RootNode = 1;
constexpr NodeId OwnNode = 2;
constexpr uint32_t BoardDevice = 1;

// The truth words of a board file, compared case-insensitively with the whole
// text; anything else is read as a number, which is true when it is not zero.
constexpr const char *PositiveWords[] = {"POSITIVE", "ASSERT", "TRUTH", "TRUE", "HIGH", "YES", "ON", "ONE", "1"};
// Words in both lists must be written in upper case, because the comparison raises only the
// board's text and not the word.
constexpr const char *NegativeWords[] = {"NEGATIVE", "NEGATE", "FALSE", "LOW", "NOT", "NO", "OFF", "ZERO", "0"};

bool equalsIgnoringCase(const std::string &text, const char *word) {
    std::size_t i = 0;
    for (; i < text.size() && word[i] != '\0'; ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != word[i]) return false;
    // Both must end together, or a prefix would match: "on" against "ONE" stops at index 2 with
    // 'E' still to come and is refused.
    return i == text.size() && word[i] == '\0';
}

// C's automatic-base reading (leading blanks, optional sign, 0x hexadecimal,
// leading 0 octal, else decimal). wholeText: only blanks may follow the number.
bool readNumber(const std::string &text, bool wholeText, bool isSigned, long long *value) {
    const char *begin = text.c_str();
    char *end = nullptr;
    // strtoll and strtoull set errno on overflow but never clear it, so an old value would look
    // like a failure here.
    errno = 0;
    if (isSigned) {
        *value = std::strtoll(begin, &end, 0);
    } else {
        const char *first = begin;
        while (std::isspace(static_cast<unsigned char>(*first))) ++first;
        // strtoull accepts a minus sign and wraps the result, so "-18446744073709551615" would
        // come out as 1 and pass the range check below.
        if (*first == '-') return false;
        const unsigned long long number = std::strtoull(begin, &end, 0);
        if (number > 0xFFFFFFFFull) return false;
        *value = static_cast<long long>(number);
    }
    if (end == begin || errno != 0) return false;
    // "12 " passes and "12x" does not. "010" is octal and gives 8, while "08" fails because the
    // octal reading stops before the 8.
    if (wholeText)
        while (*end != '\0')
            if (!std::isspace(static_cast<unsigned char>(*end++))) return false;
    return true;
}

}  // namespace

const char *boardSourceResultMeaning(std::int32_t code) {
    switch (code) {
    case BoardSourceNotANumber: return "a board-file property text is not a number of the kind the library asked for";
    case BoardSourceNotATruth: return "a board-file property text is neither a truth word nor a number";
    case BoardSourceBadReference: return "the library named a property or node the board source never handed out";
    default: return nullptr;
    }
}

BoardPropertySource::BoardPropertySource(const PropertyMap &properties, bool ownNodeExists, std::string deviceType)
    : properties_(properties), ownNodeExists_(ownNodeExists), deviceType_(std::move(deviceType)) {
    table_.GetRootNode = &getRootNode;
    table_.GetOwnNode = &getOwnNode;
    table_.FindProperty = &findProperty;
    table_.GetText = &getText;
    table_.GetUnsigned = &getUnsigned;
    table_.GetSigned = &getSigned;
    table_.GetBoolean = &getBoolean;
    table_.GetByte = &getByte;
    table_.FindDevice = &findDevice;
    table_.GetDeviceInfo = &getDeviceInfo;
    // The pointers go into the member copy, not the constructor's argument, and a std::map does
    // not move its entries. They stay valid as long as properties_ is not changed.
    for (const auto &item : properties_) entries_.push_back(&item);
}

const PropertyMap::value_type *BoardPropertySource::entry(PropertyRef property) const {
    // Zero is never a reference, because findProperty counts from 1.
    if (property == 0 || property > entries_.size()) return nullptr;
    return entries_[property - 1];
}

// Keeps the readable message for conversionFailures() and hands back the code, since the library
// receives only a number. Reading the same bad text twice records it twice.
std::int32_t BoardPropertySource::fail(const PropertyMap::value_type &item, const char *wanted, std::int32_t code) {
    failures_.push_back(item.first + " (" + item.second.origin + "): '" + item.second.text + "' is not " + wanted);
    return code;
}

int32_t BoardPropertySource::getRootNode(void *, NodeId *node) {
    if (node == nullptr) return BoardSourceBadReference;
    *node = RootNode;
    return 0;
}

int32_t BoardPropertySource::getOwnNode(void *context, NodeId *node, uint8_t *exists) {
    if (node == nullptr || exists == nullptr) return BoardSourceBadReference;
    *node = OwnNode;
    *exists = self(context)->ownNodeExists_ ? 1 : 0;
    return 0;
}

int32_t BoardPropertySource::findProperty(void *context, NodeId node, const char *name, PropertyRef *property,
                                          uint8_t *found) {
    if (name == nullptr || property == nullptr || found == nullptr) return BoardSourceBadReference;
    BoardPropertySource *source = self(context);
    *found = 0;
    // A wrong node or a missing name is an answer, not an error: the result is 0 with *found at 0,
    // and *property is left unwritten.
    if (node != OwnNode || !source->ownNodeExists_) return 0;
    // With DALN.POD_DRVR and DALN.POD_PORT loaded, the second name is at distance 1 and gets
    // reference 2, which entry() maps to entries_[1]. This holds because the constructor filled
    // entries_ in map order.
    const auto it = source->properties_.find(name);
    if (it == source->properties_.end()) return 0;
    // The map is ordered, so the entry's position is its reference.
    *property = static_cast<PropertyRef>(std::distance(source->properties_.begin(), it)) + 1;
    *found = 1;
    return 0;
}

int32_t BoardPropertySource::getText(void *context, PropertyRef property, uint64_t *length, const char **text) {
    const PropertyMap::value_type *item = self(context)->entry(property);
    if (item == nullptr || length == nullptr || text == nullptr) return BoardSourceBadReference;
    *length = item->second.text.size();
    *text = item->second.text.c_str();
    return 0;
}

int32_t BoardPropertySource::getUnsigned(void *context, PropertyRef property, uint32_t *value) {
    BoardPropertySource *source = self(context);
    const PropertyMap::value_type *item = source->entry(property);
    if (item == nullptr || value == nullptr) return BoardSourceBadReference;
    long long number = 0;
    // readNumber has already refused anything above 0xFFFFFFFF, so the cast below loses nothing.
    // On failure *value keeps what the caller had in it.
    if (!readNumber(item->second.text, true, false, &number))
        return source->fail(*item, "an unsigned 32-bit number", BoardSourceNotANumber);
    *value = static_cast<uint32_t>(number);
    return 0;
}

int32_t BoardPropertySource::getSigned(void *context, PropertyRef property, int32_t *value) {
    BoardPropertySource *source = self(context);
    const PropertyMap::value_type *item = source->entry(property);
    if (item == nullptr || value == nullptr) return BoardSourceBadReference;
    long long number = 0;
    // The range test matters because the text is read as 64 bits: "0xFFFFFFFF" is 4294967295 and
    // is refused, not taken as -1.
    if (!readNumber(item->second.text, true, true, &number) || number < INT32_MIN || number > INT32_MAX)
        return source->fail(*item, "a signed 32-bit number", BoardSourceNotANumber);
    *value = static_cast<int32_t>(number);
    return 0;
}

int32_t BoardPropertySource::getByte(void *context, PropertyRef property, uint8_t *value) {
    BoardPropertySource *source = self(context);
    const PropertyMap::value_type *item = source->entry(property);
    if (item == nullptr || value == nullptr) return BoardSourceBadReference;
    long long number = 0;
    // Without the limit, 256 would be cut to 0 by the cast.
    if (!readNumber(item->second.text, true, false, &number) || number > 255)
        return source->fail(*item, "a number from 0 to 255", BoardSourceNotANumber);
    *value = static_cast<uint8_t>(number);
    return 0;
}

int32_t BoardPropertySource::getBoolean(void *context, PropertyRef property, uint8_t *value) {
    BoardPropertySource *source = self(context);
    const PropertyMap::value_type *item = source->entry(property);
    if (item == nullptr || value == nullptr) return BoardSourceBadReference;
    const std::string &text = item->second.text;
    // The comma expression stores the truth value and then returns 0, the success code, for both
    // word lists.
    for (const char *word : PositiveWords)
        if (equalsIgnoringCase(text, word)) return *value = 1, 0;
    for (const char *word : NegativeWords)
        if (equalsIgnoringCase(text, word)) return *value = 0, 0;
    // A number decides by being zero or not; what follows it does not count.
    const char *begin = text.c_str();
    char *end = nullptr;
    // readNumber is not used here, as it would refuse trailing text. "2 volts" is true and "0
    // volts" false, while an empty text or " on " is no word and has no digits, so it fails.
    const unsigned long long number = std::strtoull(begin, &end, 0);
    if (end == begin) return source->fail(*item, "a truth word or a number", BoardSourceNotATruth);
    *value = number != 0 ? 1 : 0;
    return 0;
}

int32_t BoardPropertySource::findDevice(void *context, uint32_t number, uint32_t *device, uint8_t *notFound) {
    if (device == nullptr || notFound == nullptr) return BoardSourceBadReference;
    // A board without a device type reports that no device was found, and the call still succeeds.
    if (number != BoardDevice || self(context)->deviceType_.empty()) {
        *notFound = 1;
        return 0;
    }
    *device = BoardDevice;
    *notFound = 0;
    return 0;
}

int32_t BoardPropertySource::getDeviceInfo(void *context, uint32_t device, uint64_t *, uint64_t *, uint32_t *,
                                           uint32_t *, uint64_t *, const char **typeName, uint32_t *, uint32_t *) {
    BoardPropertySource *source = self(context);
    // Unlike findDevice, this treats a missing device as an error, since findDevice would not have
    // handed out its number. Only *typeName is written; the other outputs stay as the caller left
    // them.
    if (typeName == nullptr || device != BoardDevice || source->deviceType_.empty()) return BoardSourceBadReference;
    *typeName = source->deviceType_.c_str();
    return 0;
}

}  // namespace morlo::host
