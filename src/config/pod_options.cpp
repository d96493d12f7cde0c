// The pod and communication option block. All its properties are looked up
// first, their texts held (the source keeps them valid until the block has
// been read), and stored only after the last lookup; then the serial-line
// check asks the source about the debug access port. The post-processing,
// on the handle's own copy, chooses the active connection.
#include "config/pod_options.h"

#include <cstring>

#include "base/number_text.h"
#include "base/result.h"
#include "base/value_parsing.h"
#include "config/property_access.h"

namespace morlo {

namespace {

// How a found property's text is taken.
enum class PodRead : std::uint8_t {
    Text,    // a text of 1 to 256 characters
    Port,    // a dotted address, or else a number from the source
    Number,  // a number from the source
};

// Positions in the reading order; the ports and serials of a connection are
// read only when its driver was found.
enum PodProperty : std::size_t {
    EcomDriver,
    EcomPort,
    EcomSerial,
    EcomPortLegacy,
    PodDriver,
    PodPort,
    PodSerial,
    PodSupply,
    VoltageSelection,
    PodVoltage,
    UartThreshold,
    DualUartForRadar,
    PodPropertyCount
};

constexpr std::size_t NoGate = PodPropertyCount;

// How a held property's text is stored once every lookup is done.
enum class PodStore : std::uint8_t {
    Driver,      // the file-name part of the text
    Text,        // the text
    Number,      // the number read with it
    KeySerial,   // the text; the pod port becomes its hash (the serial names the pod)
    Truth,       // a truth word
    Millivolts,  // a decimal fraction of volts
    Threshold,   // a decimal integer above 0
};

using PodText = char[PodTextCapacity + 1];

struct PodPropertyRow {
    const char *name;
    PodRead read;
    std::size_t gate;  // the driver that must have been found, or NoGate
    PodStore store;
    std::uint8_t PodOptions::*given;
    // The field, by the kind of store: a text, a 32-bit word or a byte.
    PodText PodOptions::*text;
    std::uint32_t PodOptions::*word;
    std::uint8_t PodOptions::*byte;
};

constexpr PodPropertyRow textRow(const char *name, std::size_t gate, PodStore store, PodText PodOptions::*text,
                                 std::uint8_t PodOptions::*given) {
    return {name, PodRead::Text, gate, store, given, text, nullptr, nullptr};
}
constexpr PodPropertyRow wordRow(const char *name, PodRead read, std::size_t gate, PodStore store,
                                 std::uint32_t PodOptions::*word, std::uint8_t PodOptions::*given) {
    return {name, read, gate, store, given, nullptr, word, nullptr};
}
constexpr PodPropertyRow truthRow(const char *name, std::uint8_t PodOptions::*byte, std::uint8_t PodOptions::*given) {
    return {name, PodRead::Text, NoGate, PodStore::Truth, given, nullptr, nullptr, byte};
}

using P = PodOptions;
constexpr PodPropertyRow PodRows[PodPropertyCount] = {
    textRow("KOVIT.ECOM_DRVR", NoGate, PodStore::Driver, &P::ecomDriver, &P::ecomDriverGiven),
    wordRow("KOVIT.ECOM_PORT", PodRead::Port, EcomDriver, PodStore::Number, &P::ecomPort, &P::ecomPortGiven),
    textRow("KOVIT.ECOM_SERIAL", EcomDriver, PodStore::Text, &P::ecomSerial, &P::ecomSerialGiven),
    wordRow("KOVIT.ECOM_PORT_LEGACY", PodRead::Number, EcomDriver, PodStore::Number, &P::ecomPortLegacy,
            &P::ecomPortLegacyGiven),
    textRow("DALN.POD_DRVR", NoGate, PodStore::Driver, &P::podDriver, &P::podDriverGiven),
    wordRow("DALN.POD_PORT", PodRead::Port, PodDriver, PodStore::Number, &P::podPort, &P::podPortGiven),
    textRow("DALN.POD_SERIAL", PodDriver, PodStore::KeySerial, &P::podSerial, &P::podSerialGiven),
    truthRow("DALN.POD_SUPPLY", &P::podSupply, &P::podSupplyGiven),
    truthRow("DALN.POD_VOLTAGE_SELECTION", &P::voltageSelection, &P::voltageSelectionGiven),
    wordRow("DALN.POD_VOLTAGE", PodRead::Text, NoGate, PodStore::Millivolts, &P::podVoltage, &P::podVoltageGiven),
    wordRow("KOVIT.UART_BAUD_RATE_THRESHOLD", PodRead::Text, NoGate, PodStore::Threshold, &P::uartThreshold,
            &P::uartThresholdGiven),
    truthRow("KOVIT.DUAL_UART_FOR_RADAR", &P::dualUartForRadar, &P::dualUartForRadarGiven),
};

struct HeldProperty {
    bool found;
    const char *text;
    std::size_t length;
    std::uint32_t number;
};

// The driver whose serial number names the controller in the communication port.
constexpr char SerialPortDriver[] = "probe_deltau.out";
constexpr char SerialPrefix[] = "QX71-";
constexpr std::size_t SerialLength = 17;
constexpr std::size_t SerialNumberStart = 9;  // the last eight characters
constexpr std::uint32_t HighestSerialPort = 4095;

constexpr Keyword AccessPortEntries[] = {{"access_port", 1}, {"access_port_ext", 1}};
constexpr KeywordList AccessPortTypes = keywordList(AccessPortEntries);
constexpr std::uint32_t DebugAccessDevice = 1;

constexpr int MillivoltsPerVolt = 3;  // power of ten

std::int32_t readHeldProperty(const PropertyReader &reader, const PodPropertyRow &row, HeldProperty *held) {
    PropertyRef property = 0;
    MORLO_TRY(findProperty(reader, row.name, &property, &held->found));
    if (!held->found) return MRL_SUCCESS;
    MORLO_TRY(getText(reader, property, &held->text, &held->length));
    switch (row.read) {
    case PodRead::Text:
        if (held->length == 0 || held->length > PodTextCapacity) return MRL_POD_TEXT;
        return MRL_SUCCESS;
    case PodRead::Port:
        if (ParseDottedAddress(held->text, held->length, &held->number)) return MRL_SUCCESS;
        return getUnsigned(reader, property, &held->number);
    case PodRead::Number: return getUnsigned(reader, property, &held->number);
    }
    return MRL_SUCCESS;
}

// Copies at most `length` characters, stopping at a NUL, and terminates.
void copyText(PodText &field, const HeldProperty &held) {
    std::size_t size = 0;
    const std::size_t limit = held.length < PodTextCapacity ? held.length : PodTextCapacity;
    while (size < limit && held.text[size] != '\0') ++size;
    std::memcpy(field, held.text, size);
    field[size] = '\0';
}

void storeDriver(PodText &field, const HeldProperty &held) {
    copyText(field, held);
    const char *name = FileNamePart(field);
    std::memmove(field, name, std::strlen(name) + 1);
}

std::int32_t storeTruth(const HeldProperty &held, std::uint8_t *value) {
    char text[PodTextCapacity + 1];
    copyText(text, held);
    return ParseTruthWord(text, value) ? MRL_SUCCESS : MRL_POD_VALUE;
}

// The leading decimal fraction in volts, as whole millivolts rounded to the
// nearest (a binary product truncated would lose a millivolt on texts such
// as 1.001); a negative voltage is 0, one beyond 32 bits the largest.
std::uint32_t millivoltsOf(const HeldProperty &held) {
    DecimalText number{};
    if (!scanLeadingDecimal(held.text, held.length, &number) || number.negative) return 0;
    const std::uint64_t millivolts = decimalToScaledInteger(number, MillivoltsPerVolt);
    return millivolts > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(millivolts);
}

// The leading decimal integer; 0 or less, or beyond 32 bits, is refused.
std::int32_t storeThreshold(const HeldProperty &held, std::uint32_t *value) {
    std::int64_t number = 0;
    scanDecimalInteger(held.text, held.length, &number);
    if (number <= 0 || number > static_cast<std::int64_t>(UINT32_MAX)) return MRL_POD_VALUE;
    *value = static_cast<std::uint32_t>(number);
    return MRL_SUCCESS;
}

std::int32_t storeHeldProperty(const PodPropertyRow &row, const HeldProperty &held, PodOptions *block) {
    switch (row.store) {
    case PodStore::Driver: storeDriver(block->*row.text, held); break;
    case PodStore::Text: copyText(block->*row.text, held); break;
    case PodStore::Number: block->*row.word = held.number; break;
    case PodStore::KeySerial:
        copyText(block->*row.text, held);
        block->podPort = HashSerial(block->*row.text);
        block->podPortGiven = 1;
        break;
    case PodStore::Truth: MORLO_TRY(storeTruth(held, &(block->*row.byte))); break;
    case PodStore::Millivolts: block->*row.word = millivoltsOf(held); break;
    case PodStore::Threshold: MORLO_TRY(storeThreshold(held, &(block->*row.word))); break;
    }
    block->*row.given = 1;
    return MRL_SUCCESS;
}

// Two serial lines exist when the probe's device 1 is a debug access port;
// asked only for the drivers that have them.
std::int32_t checkSerialLines(const PropertyReader &reader, PodOptions *block) {
    if (std::strstr(block->podDriver, "probe_epsilon") == nullptr &&
        std::strstr(block->ecomDriver, "probe_delta") == nullptr) {
        return MRL_SUCCESS;
    }
    block->dualUart = 0;
    const char *typeName = nullptr;
    MORLO_TRY(findDeviceTypeName(reader, DebugAccessDevice, &typeName));
    std::size_t index = 0;
    if (typeName != nullptr && MatchKeywordExact(typeName, AccessPortTypes, &index)) block->dualUart = 1;
    return MRL_SUCCESS;
}

}  // namespace

std::int32_t readPodOptions(const PropertyReader &reader, PodOptions *block) {
    HeldProperty held[PodPropertyCount] = {};
    for (std::size_t i = 0; i < PodPropertyCount; ++i) {
        const PodPropertyRow &row = PodRows[i];
        if (row.gate != NoGate && !held[row.gate].found) continue;
        MORLO_TRY(readHeldProperty(reader, row, &held[i]));
    }
    for (std::size_t i = 0; i < PodPropertyCount; ++i)
        if (held[i].found) MORLO_TRY(storeHeldProperty(PodRows[i], held[i], block));
    return checkSerialLines(reader, block);
}

std::int32_t postProcessPodOptions(PodOptions *block) {
    if (block == nullptr) return MRL_BAD_ARGUMENT;
    if (block->ecomDriverGiven != 0) {
        block->connectionKind = ConnectionEcom;
        block->activeDriver = block->ecomDriver;
        block->activePort = &block->ecomPort;
        if (std::strcmp(block->ecomDriver, SerialPortDriver) != 0) return MRL_SUCCESS;
        if (block->ecomSerialGiven != 0) {
            // "QX71-", four characters not looked at, eight hexadecimal digits.
            if (std::strlen(block->ecomSerial) != SerialLength ||
                std::strncmp(block->ecomSerial, SerialPrefix, sizeof SerialPrefix - 1) != 0) {
                return MRL_SERIAL_FORM;
            }
            block->ecomPort = static_cast<std::uint32_t>(
                readHexDigits(block->ecomSerial + SerialNumberStart, SerialLength - SerialNumberStart));
            return MRL_SUCCESS;
        }
        if (block->ecomPortGiven == 0) block->activePort = &block->ecomPortLegacy;
        return *block->activePort > HighestSerialPort ? MRL_PORT_RANGE : MRL_SUCCESS;
    }
    if (block->podDriverGiven != 0) {
        block->connectionKind = ConnectionPod;
        block->activeDriver = block->podDriver;
        block->activePort = &block->podPort;
    }
    return MRL_SUCCESS;
}

}  // namespace morlo
