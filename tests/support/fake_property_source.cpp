/*
 * Stands between the library and a real BoardPropertySource: each callback records its call, may
 * return a forced result or leave outputs unwritten, and otherwise forwards to the board. The
 * board is built on demand from the properties and switches the test has set. FindProperty
 * remembers which name belongs to each reference it hands out, and the later typed and text reads
 * use that to log and fail by name.
 */
#include "support/fake_property_source.h"

namespace morlo::test {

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

void FakePropertySource::set(const std::string &name, const std::string &text) {
    properties_[name] = host::PropertyValue{text, "test"};
    // Only marks the board stale; it is rebuilt at the next callback that needs it, so several
    // changes in a row cost one rebuild.
    boardCurrent_ = false;
}

void FakePropertySource::erase(const std::string &name) {
    properties_.erase(name);
    boardCurrent_ = false;
}

host::BoardPropertySource &FakePropertySource::board() {
    const std::string deviceType = deviceFound ? deviceTypeName : std::string();
    // The switches are plain members a test can change without a call, so the values used for the
    // last build are compared here as well.
    if (!boardCurrent_ || boardOwnNode_ != ownNodeExists || boardDeviceType_ != deviceType) {
        board_ = std::make_unique<host::BoardPropertySource>(properties_, ownNodeExists, deviceType);
        boardCurrent_ = true;
        boardOwnNode_ = ownNodeExists;
        boardDeviceType_ = deviceType;
        // References belong to the board that gave them out. Names kept from the old one could be
        // matched to the wrong property.
        names_.clear();
    }
    return *board_;
}

std::int32_t FakePropertySource::recordRead(const char *slot, PropertyRef property,
                                            const std::map<std::string, std::int32_t> &forced) {
    const auto name = names_.find(property);
    if (name == names_.end()) {
        // A reference without a known name is logged with a question mark and cannot be forced to
        // fail, since failures are looked up by name.
        calls.push_back(std::string(slot) + " ?");
        return 0;
    }
    calls.push_back(std::string(slot) + " " + name->second);
    const auto result = forced.find(name->second);
    // 0 means nothing is forced, so an entry of 0 has the same effect as no entry: the callers go
    // on to the board.
    return result == forced.end() ? 0 : result->second;
}

int32_t FakePropertySource::getRootNode(void *context, NodeId *node) {
    FakePropertySource *fake = self(context);
    fake->calls.push_back("GetRootNode");
    host::BoardPropertySource &board = fake->board();
    return board.table()->GetRootNode(board.context(), node);
}

int32_t FakePropertySource::getOwnNode(void *context, NodeId *node, uint8_t *exists) {
    FakePropertySource *fake = self(context);
    fake->calls.push_back("GetOwnNode");
    // Saved before the board can write to it, so a test can check what the caller had put there.
    fake->ownNodeExistsOnEntry.push_back(*exists);
    host::BoardPropertySource &board = fake->board();
    // The node is filled in but `exists` is left alone, so the caller is left with its own initial
    // value.
    if (fake->silentOwnNode) return board.table()->GetRootNode(board.context(), node);
    if (fake->ownNodeIsRoot) {
        *exists = 1;
        return board.table()->GetRootNode(board.context(), node);
    }
    return board.table()->GetOwnNode(board.context(), node, exists);
}

int32_t FakePropertySource::findProperty(void *context, NodeId node, const char *name, PropertyRef *property,
                                         uint8_t *found) {
    FakePropertySource *fake = self(context);
    fake->lookups.push_back(name);
    fake->calls.push_back(std::string("FindProperty ") + name);
    const auto forced = fake->failFind.find(name);
    // Returns before foundOnEntry is recorded, so that list can be shorter than lookups. Unlike in
    // recordRead, a forced 0 also returns here, with both outputs unwritten.
    if (forced != fake->failFind.end()) return forced->second;
    fake->foundOnEntry.push_back(*found);
    // Reports success without writing `property` or `found`.
    if (fake->silentFindProperty) return 0;
    host::BoardPropertySource &board = fake->board();
    const std::int32_t result = board.table()->FindProperty(board.context(), node, name, property, found);
    if (result == 0 && *found != 0) fake->names_[*property] = name;
    return result;
}

int32_t FakePropertySource::getText(void *context, PropertyRef property, uint64_t *length, const char **text) {
    FakePropertySource *fake = self(context);
    if (const std::int32_t forced = fake->recordRead("GetText", property, fake->failText)) return forced;
    host::BoardPropertySource &board = fake->board();
    if (fake->silentTextLength) {
        // The real length goes into a local, so the caller gets the text while its own length
        // variable stays as it was.
        std::uint64_t unwritten = 0;
        return board.table()->GetText(board.context(), property, &unwritten, text);
    }
    return board.table()->GetText(board.context(), property, length, text);
}

// The typed reads: recorded, a forced result for the name, else the board's
// own conversion.
#define MORLO_FAKE_TYPED_READ(function, slot, valueType)                                               \
  int32_t FakePropertySource::function(void *context, PropertyRef property, valueType *value) {        \
    FakePropertySource *fake = self(context);                                                          \
    if (const std::int32_t forced = fake->recordRead(#slot, property, fake->failTyped)) return forced; \
    host::BoardPropertySource &board = fake->board();                                                  \
    return board.table()->slot(board.context(), property, value);                                      \
  }
// All four reads share failTyped, which is keyed by property name alone, so one entry fails
// whichever typed read is used for that name.
MORLO_FAKE_TYPED_READ(getUnsigned, GetUnsigned, uint32_t)
MORLO_FAKE_TYPED_READ(getSigned, GetSigned, int32_t)
MORLO_FAKE_TYPED_READ(getBoolean, GetBoolean, uint8_t)
MORLO_FAKE_TYPED_READ(getByte, GetByte, uint8_t)
#undef MORLO_FAKE_TYPED_READ

int32_t FakePropertySource::findDevice(void *context, uint32_t number, uint32_t *device, uint8_t *notFound) {
    FakePropertySource *fake = self(context);
    fake->calls.push_back("FindDevice " + std::to_string(number));
    fake->findDeviceOnEntry.emplace_back(*device, *notFound);
    // Success with neither output written; the entry values recorded above show what the caller
    // will then see.
    if (fake->silentFindDevice) return 0;
    host::BoardPropertySource &board = fake->board();
    return board.table()->FindDevice(board.context(), number, device, notFound);
}

int32_t FakePropertySource::getDeviceInfo(void *context, uint32_t device, uint64_t *info0, uint64_t *info1,
                                          uint32_t *info2, uint32_t *info3, uint64_t *info4, const char **typeName,
                                          uint32_t *info6, uint32_t *info7) {
    FakePropertySource *fake = self(context);
    fake->calls.push_back("GetDeviceInfo " + std::to_string(device));
    fake->deviceInfoThirdOnEntry.push_back(*info2);
    // A forced result skips the board, so none of the info outputs is written.
    if (fake->deviceInfoResult != 0) return fake->deviceInfoResult;
    host::BoardPropertySource &board = fake->board();
    return board.table()->GetDeviceInfo(board.context(), device, info0, info1, info2, info3, info4, typeName, info6,
                                        info7);
}

}  // namespace morlo::test
