#include "support/fake_property_source.h"

#include <cerrno>
#include <cstdlib>

namespace morlo::test {
namespace {

constexpr NodeId RootNode = 1;
constexpr NodeId OwnNode = 2;

// C's automatic-base reading of the whole text; false when no digit was read
// or characters follow the number.
bool readNumber(const std::string &text, bool isSigned, long long *value) {
    const char *begin = text.c_str();
    char *end = nullptr;
    errno = 0;
    *value = isSigned ? std::strtoll(begin, &end, 0) : static_cast<long long>(std::strtoull(begin, &end, 0));
    return end != begin && *end == '\0' && errno == 0;
}

bool sameWord(const std::string &text, const char *word) {
    std::size_t i = 0;
    for (; i < text.size() && word[i] != '\0'; ++i) {
        const char a = text[i] >= 'A' && text[i] <= 'Z' ? char(text[i] + 32) : text[i];
        if (a != word[i]) return false;
    }
    return i == text.size() && word[i] == '\0';
}

}  // namespace

FakePropertySource::FakePropertySource() {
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
}

const std::string *FakePropertySource::textOf(PropertyRef property, const char *slot) {
    if (property == 0 || property > refs_.size()) return nullptr;
    const std::string &name = refs_[property - 1];
    calls.push_back(std::string(slot) + " " + name);
    auto it = properties_.find(name);
    return it == properties_.end() ? nullptr : &it->second;
}

int32_t FakePropertySource::getRootNode(void *context, NodeId *node) {
    self(context)->calls.push_back("GetRootNode");
    *node = RootNode;
    return 0;
}

int32_t FakePropertySource::getOwnNode(void *context, NodeId *node, uint8_t *exists) {
    FakePropertySource *fake = self(context);
    fake->calls.push_back("GetOwnNode");
    *node = fake->ownNodeIsRoot ? RootNode : OwnNode;
    *exists = fake->ownNodeExists ? 1 : 0;
    return 0;
}

int32_t FakePropertySource::findProperty(void *context, NodeId node, const char *name, PropertyRef *property,
                                         uint8_t *found) {
    FakePropertySource *fake = self(context);
    fake->lookups.push_back(name);
    fake->calls.push_back(std::string("FindProperty ") + name);
    auto forced = fake->failFind.find(name);
    if (forced != fake->failFind.end()) return forced->second;
    if (node != OwnNode || fake->properties_.count(name) == 0) {
        *found = 0;
        return 0;
    }
    fake->refs_.push_back(name);
    *property = fake->refs_.size();
    *found = 1;
    return 0;
}

int32_t FakePropertySource::getText(void *context, PropertyRef property, uint64_t *length, const char **text) {
    FakePropertySource *fake = self(context);
    const std::string *value = fake->textOf(property, "GetText");
    if (value == nullptr) return FakeConversionFailure;
    auto forced = fake->failText.find(fake->refs_[property - 1]);
    if (forced != fake->failText.end()) return forced->second;
    *length = value->size();
    *text = value->c_str();
    return 0;
}

#define MORLO_FAKE_TYPED(slotName)                               \
  FakePropertySource *fake = self(context);                      \
  const std::string *text = fake->textOf(property, slotName);    \
  if (text == nullptr) return FakeConversionFailure;             \
  auto forced = fake->failTyped.find(fake->refs_[property - 1]); \
  if (forced != fake->failTyped.end()) return forced->second;

int32_t FakePropertySource::getUnsigned(void *context, PropertyRef property, uint32_t *value) {
    MORLO_FAKE_TYPED("GetUnsigned")
    long long number = 0;
    if (!readNumber(*text, false, &number)) return FakeConversionFailure;
    *value = static_cast<uint32_t>(number);
    return 0;
}

int32_t FakePropertySource::getSigned(void *context, PropertyRef property, int32_t *value) {
    MORLO_FAKE_TYPED("GetSigned")
    long long number = 0;
    if (!readNumber(*text, true, &number)) return FakeConversionFailure;
    *value = static_cast<int32_t>(number);
    return 0;
}

int32_t FakePropertySource::getByte(void *context, PropertyRef property, uint8_t *value) {
    MORLO_FAKE_TYPED("GetByte")
    long long number = 0;
    if (!readNumber(*text, false, &number) || number > 255) return FakeConversionFailure;
    *value = static_cast<uint8_t>(number);
    return 0;
}

int32_t FakePropertySource::getBoolean(void *context, PropertyRef property, uint8_t *value) {
    MORLO_FAKE_TYPED("GetBoolean")
    static const char *const truths[] = {"true", "yes", "on", "1"};
    static const char *const falsehoods[] = {"false", "no", "off", "0"};
    for (const char *word : truths)
        if (sameWord(*text, word)) return *value = 1, 0;
    for (const char *word : falsehoods)
        if (sameWord(*text, word)) return *value = 0, 0;
    return FakeConversionFailure;
}

#undef MORLO_FAKE_TYPED

int32_t FakePropertySource::findDevice(void *context, uint32_t number, uint32_t *device, uint8_t *notFound) {
    FakePropertySource *fake = self(context);
    fake->calls.push_back("FindDevice " + std::to_string(number));
    if (!fake->deviceFound) return 0;
    *device = 7;
    *notFound = 0;
    return 0;
}

int32_t FakePropertySource::getDeviceInfo(void *context, uint32_t device, uint64_t *, uint64_t *, uint32_t *,
                                          uint32_t *, uint64_t *, const char **typeName, uint32_t *, uint32_t *) {
    FakePropertySource *fake = self(context);
    fake->calls.push_back("GetDeviceInfo " + std::to_string(device));
    if (fake->deviceInfoResult != 0) return fake->deviceInfoResult;
    *typeName = fake->deviceTypeName.c_str();
    return 0;
}

}  // namespace morlo::test
