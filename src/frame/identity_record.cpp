#include "frame/identity_record.h"

#include <cstring>

#include "base/result.h"
#include "frame/build_identity.h"
#include "platform/heap.h"

namespace morlo {
namespace {

// Texts 4 to 7 and 9 to 12 are the version numbers of the public header as
// decimal text (the build's version is read from the same lines).
#define MORLO_DECIMAL_TEXT(number) MORLO_QUOTED(number)
#define MORLO_QUOTED(text) #text

// The 23 texts in slot order: 0 to 14 from the build configuration (the
// compiler's __DATE__ is "Mmm dd yyyy" with a blank-padded day, __TIME__ is
// "hh:mm:ss"), 15 to 22 the library's own names and its parent's.
constexpr const char *SourceTexts[MRL_IDENTITY_TEXTS] = {
    MORLO_IDENTITY_NOTICE,                    // 0 legal notice
    MORLO_IDENTITY_COMPANY,                   // 1 company
    MORLO_IDENTITY_FAMILY,                    // 2 product family
    MORLO_IDENTITY_PRODUCT,                   // 3 product
    MORLO_DECIMAL_TEXT(MORLO_VERSION_MAJOR),  // 4 to 7 product version
    MORLO_DECIMAL_TEXT(MORLO_VERSION_MINOR),
    MORLO_DECIMAL_TEXT(MORLO_VERSION_PATCH),
    MORLO_DECIMAL_TEXT(MORLO_VERSION_TWEAK),
    MORLO_IDENTITY_FILE_DESCRIPTION,          // 8 file description
    MORLO_DECIMAL_TEXT(MORLO_VERSION_MAJOR),  // 9 to 12 file version
    MORLO_DECIMAL_TEXT(MORLO_VERSION_MINOR),
    MORLO_DECIMAL_TEXT(MORLO_VERSION_PATCH),
    MORLO_DECIMAL_TEXT(MORLO_VERSION_TWEAK),
    __DATE__,  // 13 build date
    __TIME__,  // 14 build time
    "the scan morlo library",
    "the KOVIT library for the scan morlo",
    "MRL",
    "scan morlo",
    "pxkmorlo.dll",
    "VRN",
    "scan manager",
    "pxkvarne.dll",
};

bool isComplete(const IdentityRecord &record) {
    if (record.headerFirst != IdentityHeaderFirst || record.headerSecond != IdentityHeaderSecond) return false;
    for (const char *text : record.texts) {
        if (text == nullptr) return false;
    }
    return true;
}

}  // namespace

std::int32_t fillIdentityRecord(IdentityRecord *record) {
    if (record == nullptr) return MRL_BAD_ARGUMENT;
    std::size_t lengths[MRL_IDENTITY_TEXTS];
    std::uint64_t bufferSize = 0;
    for (unsigned n = 0; n < MRL_IDENTITY_TEXTS; ++n) {
        lengths[n] = std::strlen(SourceTexts[n]);
        bufferSize += lengths[n] + 1;
    }
    char *buffer = static_cast<char *>(allocateBlock(static_cast<std::size_t>(bufferSize)));
    if (buffer == nullptr) return MRL_NO_MEMORY;

    record->headerFirst = IdentityHeaderFirst;
    record->headerSecond = IdentityHeaderSecond;
    record->bufferSize = bufferSize;
    record->buffer = buffer;
    std::memset(buffer, 0, static_cast<std::size_t>(bufferSize));
    // The texts lie end to end, each with its terminator, nothing between.
    char *position = buffer;
    for (unsigned n = 0; n < MRL_IDENTITY_TEXTS; ++n) {
        std::memcpy(position, SourceTexts[n], lengths[n] + 1);
        record->texts[n] = position;
        position += lengths[n] + 1;
    }
    return MRL_SUCCESS;
}

std::int32_t emptyIdentityRecord(IdentityRecord *record) {
    if (record == nullptr) return MRL_BAD_ARGUMENT;
    releaseSized(&record->buffer, &record->bufferSize);
    record->headerFirst = 0;
    record->headerSecond = 0;
    record->bufferSize = 0;
    record->buffer = nullptr;
    for (const char *&text : record->texts) text = nullptr;
    return MRL_SUCCESS;
}

std::int32_t createIdentityRecord(IdentityRecord **record) {
    if (record == nullptr) return MRL_BAD_ARGUMENT;
    *record = nullptr;
    IdentityRecord *fresh = allocateRecord<IdentityRecord>();
    if (fresh == nullptr) return MRL_NO_MEMORY;
    std::uint64_t recordSize = sizeof(IdentityRecord);
    std::int32_t code = fillIdentityRecord(fresh);
    if (code == MRL_SUCCESS && !isComplete(*fresh)) {
        emptyIdentityRecord(fresh);
        code = MRL_IDENTITY_INCOMPLETE;
    }
    if (code != MRL_SUCCESS) {
        releaseSized(&fresh, &recordSize);
        return code;
    }
    *record = fresh;
    return MRL_SUCCESS;
}

std::int32_t deleteIdentityRecord(IdentityRecord **record) {
    if (record == nullptr || *record == nullptr) return MRL_BAD_ARGUMENT;
    IdentityRecord *taken = *record;
    *record = nullptr;
    MORLO_TRY(emptyIdentityRecord(taken));
    std::uint64_t recordSize = sizeof(IdentityRecord);
    releaseSized(&taken, &recordSize);
    return MRL_SUCCESS;
}

}  // namespace morlo
