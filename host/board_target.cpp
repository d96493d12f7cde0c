/*
 * Turns the [target] table of a board file into a board description, and lists the keys it takes.
 * Tables of plain fields, special keys and keywords drive both jobs. readBoardTarget calls
 * readTable, which stores plain keys through setField and hands special keys to a callback; that
 * callback may descend into a nested table by the same route. Once everything is read, the board
 * model checks the whole description, and its first problem is traced back to a line of the file.
 * Errors travel up as false or -1, with the text in *error.
 */
#include "host/board_target.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <utility>
#include <variant>

#include "host/nearest_name.h"

namespace morlo::host {

std::string atLine(const std::string &path, const toml::source_region &where, const std::string &message) {
    return path + ":" + std::to_string(where.begin.line) + ": " + message;
}

namespace {

// One plain key of a table, the member it sets and what it means (the
// meaning is required: it is what `morlo board-keys` and the board-file
// reference show).
template <typename Record>
struct Field {
    using Member =
        std::variant<uint32_t Record::*, uint64_t Record::*, int32_t Record::*, bool Record::*, double Record::*>;
    // Value is deduced from the member pointer, so a member whose type is not among the variant's
    // alternatives does not compile. A null whenAbsent makes the listing show the default record's
    // value, and an empty accepts makes it describe the type's own range.
    template <typename Value>
    Field(const char *name, Value Record::*field, const char *what, const char *whenAbsent = nullptr,
          std::string accepts = {})
        : key(name), member(field), meaning(what), absent(whenAbsent), accepted(std::move(accepts)) {}
    const char *key;
    // The order of the alternatives matters: acceptedText picks its text by the variant's index,
    // while setField and initialText go by type. A new type needs a branch in all three.
    Member member;
    const char *meaning;
    const char *absent;    // what an absent key means, when not the default record's value
    // Text for the listing only. setField checks just the range of the member's type and never
    // looks here, so a narrower limit is left to boardProblems after the whole table is read.
    std::string accepted;  // the board model's own limits, when narrower than the type's
};

// The limits are unsigned so that 4294967295, used for idcode and link_delay_minimum, fits.
std::string upTo(uint32_t low, uint32_t high) {
    return "an integer from " + std::to_string(low) + " to " + std::to_string(high);
}

using sim::BoardDescription;
using sim::DeviceDescription;

// The member pointer decides how a value is checked and stored, so the type declared in
// BoardDescription is also the type a board file must give. Limits that name another key, such as
// link_delay_start between the minimum and the maximum, cannot be tested while single keys are
// being read.
const Field<BoardDescription> TargetFields[] = {
    {"controller_kind", &BoardDescription::controllerKind,
     "the scan controller's kind (QueryInfo selector 3): it sets the clock range the clock search keeps to"},
    {"extra_bits", &BoardDescription::extraBits, "pipeline bits the controller adds on TDO (QueryInfo selector 2)",
     nullptr, upTo(0, sim::MaxExtraBits)},
    {"can_program", &BoardDescription::canProgram,
     "the controller's clock can be programmed; without it connect leaves the controller alone"},
    {"can_measure", &BoardDescription::canMeasure,
     "the controller can measure its clock; without it there is no calibration"},
    {"start_setting", &BoardDescription::startSetting,
     "the clock setting in force at power-up, (exponent << 8) | fraction: 65280 = 0xFF00 is (-1,0), 0.5 MHz", nullptr,
     upTo(0, 65535) + " whose low byte is at most 63"},
    {"max_working_hz", &BoardDescription::maxWorkingHz,
     "the fastest TCK in Hz the board works at: above it the captured data arrive one bit late, and some bits "
     "wrong at a rate that grows with the overshoot"},
    {"error_seed", &BoardDescription::errorSeed,
     "seeds the wrong bits of a clock above max_working_hz, so that a run is reproducible"},
    {"measure_factor", &BoardDescription::measureFactor,
     "the controller's clock measurement reads the clock in force times this (1.1 measures 10 % fast)", nullptr,
     "a positive finite number"},
    {"link_delay_minimum", &BoardDescription::linkDelayMinimum, "the lowest link delay the controller takes", nullptr,
     upTo(0, 4294967295u) + ", at most link_delay_maximum"},
    {"link_delay_maximum", &BoardDescription::linkDelayMaximum, "the highest link delay the controller takes"},
    {"link_delay_start", &BoardDescription::linkDelayStart,
     "the link delay in force at power-up, within the minimum and the maximum", nullptr,
     "an integer from link_delay_minimum to link_delay_maximum"},
    {"end_delay_once", &BoardDescription::endDelayOnce, "the controller's end delay of a single scan at power-up"},
    {"end_delay_many", &BoardDescription::endDelayMany, "the controller's end delay of a run of scans at power-up"},
    {"dts_kind", &BoardDescription::dtsKind,
     "the IEEE 1149.7 adapter: 0 or 8 none, 2 to 6 an adapter with registers (2 double decker, 3 single "
     "decker, 4 to 6 the probe models), 7 one without registers; 1 and 9 to 15 answer like 2 to 6 with a kind "
     "the library does not know",
     nullptr, upTo(0, sim::MaxDtsKind)},
    {"ts_present", &BoardDescription::tsPresent, "the target has an IEEE 1149.7 TAP.7 controller"},
    {"ts_read_back_bit25", &BoardDescription::tsReadBackBit25, "bit 25 of the TAP.7 controller's read-back value 2"},
    {"ts_read_back_bit26", &BoardDescription::tsReadBackBit26, "bit 26 of the TAP.7 controller's read-back value 2"},
};

// idcode gives its own text for an absent key because the number in a default record cannot say
// that the device has no IDCODE; readDevice keeps that fact in hasIdcode.
const Field<DeviceDescription> DeviceFields[] = {
    {"ir_length", &DeviceDescription::irLength,
     "instruction register bits (IEEE 1149.1 asks for at least 2; some simulators have 1)", nullptr,
     upTo(1, sim::MaxIrLength)},
    {"ir_capture", &DeviceDescription::irCapture, "the value loaded in Capture-IR", nullptr,
     "an integer of at most ir_length bits whose low two bits are 01 (a one-bit register's is 1)"},
    {"idcode", &DeviceDescription::idcode, "the device's IDCODE; without it Test-Logic-Reset selects BYPASS", "none",
     upTo(0, 4294967295u) + " with bit 0 set"},
    {"stale_bypass", &DeviceDescription::staleBypass,
     "Capture-DR loads BYPASS with the bit it held at the last Update-DR instead of 0, as some instruction-set "
     "simulators do"},
};

const Field<sim::BoardFaults> FaultFields[] = {
    {"withhold_accepted", &sim::BoardFaults::withholdAccepted,
     "the record channel calls leave their accepted byte at 0 (the library then fails with -120)"},
};

const Field<sim::SlotFault> SlotFaultFields[] = {
    {"slot", &sim::SlotFault::slot, "the ScanAdapter slot that fails", nullptr,
     "an integer from 2 to 53, a slot the board answers (" + sim::answeredSlotList() + ")"},
    {"call", &sim::SlotFault::call, "0: every call fails; N: only the Nth call, counted from 1"},
    {"code", &sim::SlotFault::code, "the result the slot returns", nullptr, "a negative signed 32-bit integer"},
};

// path and kind are keywords, not numbers, so they are described in PathFaultSpecialKeys and read
// by the callback in readPathFault.
const Field<sim::PathFault> PathFaultFields[] = {
    {"extra_length", &sim::PathFault::extraLength, "for kind long: the bits the path holds beyond its devices", nullptr,
     upTo(1, sim::MaxFaultLength)},
};

// Keyword values, each table walked by one reader.
template <typename Value>
struct Keyword {
    // Compared exactly, case included: "None" does not match "none".
    const char *word;
    Value value;
};

// Shared by not_ready, lost_sync and tap_away, so a word added here is accepted for all three and
// shows up in their messages and in the listing through wordList.
const Keyword<sim::FaultSpan> SpanWords[] = {
    {"none", sim::FaultSpan::None},
    {"until_recovery", sim::FaultSpan::UntilRecovery},
    {"always", sim::FaultSpan::Always},
};
const Keyword<sim::ScanPath> PathWords[] = {
    {"instruction", sim::ScanPath::Instruction},
    {"data", sim::ScanPath::Data},
};
const Keyword<sim::PathFaultKind> PathFaultWords[] = {
    {"stuck_at_one", sim::PathFaultKind::StuckAtOne},
    {"stuck_at_zero", sim::PathFaultKind::StuckAtZero},
    {"broken", sim::PathFaultKind::Broken},
    {"long", sim::PathFaultKind::Long},
};

// The words of a keyword table, as a board file writes them: "\"a\", \"b\" or \"c\"".
template <typename Value, std::size_t N>
std::string wordList(const Keyword<Value> (&words)[N]) {
    std::string list;
    // The first word is tested for before the last, so a table of one word gets no separator. With
    // three words the separators are nothing, a comma and "or"; with the two of PathWords the
    // result is "instruction" or "data", quotes included.
    for (std::size_t i = 0; i < N; ++i)
        list += std::string(i == 0 ? "" : i + 1 == N ? " or " : ", ") + "\"" + words[i].word + "\"";
    return list;
}

// The keys a table's reader handles itself (tables, arrays of tables,
// keywords, texts), described for the reference.
struct SpecialKey {
    // Each key listed here needs a branch in its table's callback. readTable stops only on a
    // negative answer, so a listed key without a branch would return 0 and be accepted without
    // being read.
    const char *key;
    std::string accepted;
    // Written by hand, while a plain field's default is taken from a default record by
    // initialText. When the default of such a member changes, this text has to change with it.
    const char *initial;
    const char *meaning;
};
using SpecialKeys = std::vector<SpecialKey>;

const SpecialKeys TargetSpecialKeys = {
    {"device_type", "a text", "none",
     "the device-type name the scan manager reports for device 1 (for example access_port)"},
    {"devices", "an array of tables ([[target.devices]]), at most " + std::to_string(sim::MaxDevices), "no devices",
     "the chain, from the controller's TDI to its TDO"},
    {"faults", "a table ([target.faults])", "no faults", "faults to inject"},
};
const SpecialKeys NoSpecialKeys;
const SpecialKeys FaultSpecialKeys = {
    {"not_ready", wordList(SpanWords), "none", "QueryReady answers 0; MakeReady is the recovery"},
    {"lost_sync", wordList(SpanWords), "none", "Synchronize fails; until_recovery loses it once"},
    {"tap_away", wordList(SpanWords), "none", "GetTapState reports Exit2-DR, a state away from rest"},
    {"slots", "an array of tables ([[target.faults.slots]])", "none", "adapter slots that fail"},
    {"paths", "an array of tables ([[target.faults.paths]])", "none", "faults of a scan path, at most one per path"},
};
const SpecialKeys PathFaultSpecialKeys = {
    {"path", wordList(PathWords), "instruction", "the path with the fault"},
    {"kind", wordList(PathFaultWords), "stuck_at_one",
     "stuck at one or zero, broken (noise unrelated to the input) or long (extra_length bits more)"},
};

// Where a reader is: the file, and the name of the table for messages.
struct Place {
    // A reference, not a copy: the path string must outlive each Place built on it, including
    // those readArray makes for the entries.
    const std::string &path;
    std::string table;  // "" for [target] itself, else "devices[2]", "faults", ...
};

// Gives "start_setting" for a key of [target] itself and "devices[2].ir_length" inside the second
// device. This is also the form in which the board model names a field, so both kinds of message
// read alike.
std::string qualified(const Place &place, std::string_view key) {
    return place.table.empty() ? std::string(key) : place.table + "." + std::string(key);
}

// The constant false lets a caller report and leave in one statement. error is written without a
// test, so it must not be null here or in the readers that pass it on.
bool fail(const Place &place, const toml::node &node, const std::string &message, std::string *error) {
    *error = atLine(place.path, node.source(), message);
    return false;
}

// The same for the key handlers, which answer -1 for an error.
int refuse(const Place &place, const toml::node &node, const std::string &message, std::string *error) {
    fail(place, node, message, error);
    return -1;
}

// as_integer gives null for other TOML types, so 1.0 or "1" is refused instead of converted. Both
// limits are inclusive, and *value is written only on success.
bool readInteger(const toml::node &node, int64_t low, int64_t high, int64_t *value) {
    const auto *integer = node.as_integer();
    if (integer == nullptr || integer->get() < low || integer->get() > high) return false;
    *value = integer->get();
    return true;
}

// Sets one member from a node; false with a message naming the key and what it takes.
template <typename Record>
bool setField(const Field<Record> &field, const toml::node &node, const Place &place, Record *record,
              std::string *error) {
    const std::string name = "target key '" + qualified(place, field.key) + "' ";
    // TOML integers are signed 64-bit, so each integer passes through this variable and is cast to
    // the member's type only after its range check. The casts below therefore cannot change the
    // value.
    int64_t number = 0;
    if (auto member = std::get_if<uint32_t Record::*>(&field.member)) {
        if (!readInteger(node, 0, std::numeric_limits<uint32_t>::max(), &number))
            return fail(place, node, name + "must be an integer from 0 to 4294967295", error);
        // get_if yields a pointer to the stored member pointer, so this reads as
        // record->*(*member).
        record->**member = static_cast<uint32_t>(number);
    } else if (auto member = std::get_if<uint64_t Record::*>(&field.member)) {
        // The upper limit is that of int64_t, not uint64_t, because a TOML integer cannot be
        // larger: 9223372036854775807 is the greatest value such a key takes.
        if (!readInteger(node, 0, std::numeric_limits<int64_t>::max(), &number))
            return fail(place, node, name + "must be a non-negative integer", error);
        record->**member = static_cast<uint64_t>(number);
    } else if (auto member = std::get_if<int32_t Record::*>(&field.member)) {
        if (!readInteger(node, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), &number))
            return fail(place, node, name + "must be a signed 32-bit integer", error);
        record->**member = static_cast<int32_t>(number);
    } else if (auto member = std::get_if<bool Record::*>(&field.member)) {
        if (!node.is_boolean()) return fail(place, node, name + "must be true or false", error);
        record->**member = node.as_boolean()->get();
    } else if (auto member = std::get_if<double Record::*>(&field.member)) {
        // is_number holds for integers as well as floats, so a key of this type may be written 1
        // or 1.0.
        if (!node.is_number()) return fail(place, node, name + "must be a number", error);
        record->**member = node.value<double>().value_or(0.0);
    }
    return true;
}

template <typename Value, std::size_t N>
bool setKeyword(const Keyword<Value> (&words)[N], const toml::node &node, const Place &place, std::string_view key,
                Value *value, std::string *error) {
    // A node that is not a string skips the loop and gets the same message as an unknown word. On
    // a match the comma expression stores the value and returns true; otherwise *value keeps what
    // it had.
    if (const auto *text = node.as_string())
        for (const Keyword<Value> &word : words)
            if (text->get() == word.word) return *value = word.value, true;
    return fail(place, node, "target key '" + qualified(place, key) + "' must be one of " + wordList(words), error);
}

// Reads the plain keys of a table; special(key, node) handles the keys of
// `specials` and returns 1 when it took the key, -1 on an error. Any other key
// is refused with the nearest known one.
template <typename Record, std::size_t N, typename Special>
bool readTable(const toml::table &table, const Field<Record> (&fields)[N], const SpecialKeys &specials,
               const Place &place, Record *record, std::string *error, Special special) {
    // The walk stops at the first error, but members set before it stay set. After a false return
    // the record may be partly filled.
    for (const auto &[key, node] : table) {
        const Field<Record> *field = nullptr;
        for (const Field<Record> &candidate : fields)
            if (key.str() == candidate.key) field = &candidate;
        // Plain fields come first, so a key present in both lists would never reach the callback.
        if (field != nullptr) {
            if (!setField(*field, node, place, record, error)) return false;
            continue;
        }
        // Filled from both lists before the key is judged, so that a misspelt special key also
        // gets a suggestion. The views point at the key texts of the two tables, which outlive
        // this call.
        std::vector<std::string_view> known;
        for (const Field<Record> &candidate : fields) known.emplace_back(candidate.key);
        bool isSpecial = false;
        for (const SpecialKey &candidate : specials) {
            known.emplace_back(candidate.key);
            isSpecial = isSpecial || key.str() == candidate.key;
        }
        // Here the name is wrong and not the value, so the position comes from the key; setField
        // reports the position of the node instead.
        if (!isSpecial) {
            *error = atLine(place.path, key.source(),
                            "unknown target key '" + std::string(key.str()) + "'" +
                                (place.table.empty() ? "" : " (in " + place.table + ")") +
                                didYouMean(key.str(), known) + " (morlo board-keys lists them all)");
            return false;
        }
        if (special(key.str(), node) < 0) return false;
    }
    return true;
}

// An array of tables ([[target.devices]] and the like), each read by readOne.
template <typename ReadOne>
int readArray(const toml::node &node, const Place &place, std::string_view key, std::string *error, ReadOne readOne) {
    const auto *array = node.as_array();
    // is_array_of_tables answers false for an empty array, hence the separate test: "devices = []"
    // is accepted and adds nothing. For a filled array the check also ensures that as_table below
    // is never null.
    if (array == nullptr || (!array->empty() && !array->is_array_of_tables()))
        return refuse(place, node, "target key '" + qualified(place, key) + "' must be an array of tables", error);
    // Counted from 1, so the second device is named "devices[2]" and the first slot fault
    // "faults.slots[1]". fieldNode relies on the same numbering when it takes such a name apart.
    std::size_t index = 1;
    for (const toml::node &element : *array) {
        const Place inner{place.path, qualified(place, key) + "[" + std::to_string(index++) + "]"};
        if (!readOne(*element.as_table(), inner)) return -1;
    }
    return 1;
}

// Passed together with NoSpecialKeys only to satisfy readTable's signature. With that list empty,
// readTable refuses a key that is not a plain field before it gets as far as the callback.
int noSpecialKeys(std::string_view, const toml::node &) { return -1; }

// The node of a field as the board model names it ("devices[2].ir_capture"),
// or the nearest table on its way that the file writes: where a problem of
// the field is shown.
const toml::node *fieldNode(const toml::table &target, const std::string &field) {
    // Follows one dotted part per turn. For "devices[2].ir_capture" the first part is cut to
    // "devices" with index 2, which leads to the second device's table; "ir_capture" is then
    // looked up there. If the device does not write that key, its table is the answer. The result
    // is never null: an empty field gives the [target] table itself, so the caller can use it
    // without a test.
    const toml::node *at = &target;
    std::size_t begin = 0;
    while (begin < field.size()) {
        const std::size_t dot = field.find('.', begin);
        std::string part = field.substr(begin, dot == std::string::npos ? std::string::npos : dot - begin);
        begin = dot == std::string::npos ? field.size() : dot + 1;
        std::size_t index = 0;  // from 1, as the model names the entries of a list
        if (const std::size_t bracket = part.find('['); bracket != std::string::npos) {
            // strtoul stops at the closing bracket, so "2]" gives 2. An index of 0 means that the
            // part had no bracket and names the node itself.
            index = std::strtoul(part.c_str() + bracket + 1, nullptr, 10);
            part.resize(bracket);
        }
        const toml::table *table = at->as_table();
        const toml::node *next = table != nullptr ? table->get(part) : nullptr;
        if (next != nullptr && index != 0) {
            const toml::array *list = next->as_array();
            // The list counts from 0, hence index - 1. An index beyond the end gives null, and the
            // walk then stops at the table that holds the list.
            next = list != nullptr && index <= list->size() ? list->get(index - 1) : nullptr;
        }
        if (next == nullptr) return at;
        at = next;
    }
    return at;
}

// Fills a local device and appends it only after its table has been read in full, so the chain
// never holds a half-read device. Devices are appended in file order, which makes that the order
// of the chain.
bool readDevice(const toml::table &table, const Place &place, sim::BoardDescription *target, std::string *error) {
    sim::DeviceDescription device;
    if (!readTable(table, DeviceFields, NoSpecialKeys, place, &device, error, noSpecialKeys)) return false;
    // Not a key of its own: writing idcode at all is what sets it, whatever the value.
    device.hasIdcode = table.contains("idcode");
    target->devices.push_back(device);
    return true;
}

bool readPathFault(const toml::table &table, const Place &place, sim::BoardFaults *faults, std::string *error) {
    sim::PathFault fault;
    // Turns the true and false of setKeyword into the 1 and -1 that readTable expects. The closing
    // 0 is not reached, because the branches cover the keys of PathFaultSpecialKeys and readTable
    // calls back for no others.
    const auto special = [&](std::string_view key, const toml::node &node) {
        if (key == "path") return setKeyword(PathWords, node, place, key, &fault.path, error) ? 1 : -1;
        if (key == "kind") return setKeyword(PathFaultWords, node, place, key, &fault.kind, error) ? 1 : -1;
        return 0;
    };
    if (!readTable(table, PathFaultFields, PathFaultSpecialKeys, place, &fault, error, special)) return false;
    faults->paths.push_back(fault);
    return true;
}

// Writes straight into the caller's faults, unlike the readers of single array entries, so an
// error can leave some faults already set.
bool readFaults(const toml::table &table, const Place &place, sim::BoardFaults *faults, std::string *error) {
    const auto special = [&](std::string_view key, const toml::node &node) {
        if (key == "not_ready") return setKeyword(SpanWords, node, place, key, &faults->notReady, error) ? 1 : -1;
        if (key == "lost_sync") return setKeyword(SpanWords, node, place, key, &faults->lostSync, error) ? 1 : -1;
        if (key == "tap_away") return setKeyword(SpanWords, node, place, key, &faults->tapAway, error) ? 1 : -1;
        if (key == "slots")
            return readArray(node, place, key, error, [&](const toml::table &element, const Place &inner) {
                // A fresh record for each entry: a key left out of one slot table takes its
                // default, not the value of the entry before it.
                sim::SlotFault fault;
                if (!readTable(element, SlotFaultFields, NoSpecialKeys, inner, &fault, error, noSpecialKeys))
                    return false;
                faults->slots.push_back(fault);
                return true;
            });
        if (key == "paths")
            return readArray(node, place, key, error, [&](const toml::table &element, const Place &inner) {
                return readPathFault(element, inner, faults, error);
            });
        return 0;
    };
    return readTable(table, FaultFields, FaultSpecialKeys, place, faults, error, special);
}

}  // namespace

// target, deviceType and error must not be null. *deviceType keeps the caller's value when the key
// is absent, and *target may be partly filled after a false return, so it is complete only after
// true.
bool readBoardTarget(const toml::table &table, const std::string &path, sim::BoardDescription *target,
                     std::string *deviceType, std::string *error) {
    const Place place{path, ""};
    const auto special = [&](std::string_view key, const toml::node &node) {
        if (key == "device_type") {
            if (!node.is_string()) return refuse(place, node, "target key 'device_type' must be a text", error);
            *deviceType = node.as_string()->get();
            return 1;
        }
        if (key == "devices")
            return readArray(node, place, key, error, [&](const toml::table &element, const Place &inner) {
                return readDevice(element, inner, target, error);
            });
        if (key == "faults") {
            if (!node.is_table()) return refuse(place, node, "target key 'faults' must be a table", error);
            // The table is named "faults", without the "target" in front, so that its keys come
            // out as "faults.not_ready", relative to [target] like the names the board model uses.
            return readFaults(*node.as_table(), Place{path, "faults"}, &target->faults, error) ? 1 : -1;
        }
        return 0;
    };
    // Must finish before the model's check: rules such as link_delay_start lying between the
    // minimum and the maximum join several keys, and these may be written in any order.
    if (!readTable(table, TargetFields, TargetSpecialKeys, place, target, error, special)) return false;
    // What the model itself refuses (an IR capture without 01, two faults on
    // one path, ...), at the line of the key it concerns.
    const std::vector<sim::BoardProblem> problems = sim::boardProblems(*target);
    if (!problems.empty()) {
        // Only the first problem is reported, just as the readers stop at their first error. The
        // field may be one the file leaves at its default; fieldNode then supplies the nearest
        // table that is written, so the message still has a line.
        const sim::BoardProblem &problem = problems.front();
        *error = atLine(path, fieldNode(table, problem.field)->source(),
                        "target key '" + problem.field + "': " + problem.what);
        return false;
    }
    return true;
}

namespace {

// The value a member holds in a default record, as a board file writes it.
template <typename Record>
std::string initialText(const Field<Record> &field) {
    // One default record for each Record type, built on first use. The listing thus follows the
    // defaults in the structs without a second copy of them.
    static const Record record{};
    if (auto member = std::get_if<uint32_t Record::*>(&field.member)) return std::to_string(record.**member);
    if (auto member = std::get_if<uint64_t Record::*>(&field.member)) return std::to_string(record.**member);
    if (auto member = std::get_if<int32_t Record::*>(&field.member)) return std::to_string(record.**member);
    if (auto member = std::get_if<bool Record::*>(&field.member)) return record.**member ? "true" : "false";
    std::ostringstream text;
    // std::get throws if the variant holds another type; the four tests above have ruled the
    // others out.
    text << record.*std::get<double Record::*>(field.member);
    std::string shown = text.str();
    // The stream prints 1.0 as "1", which TOML would take for an integer, so ".0" is added. "0.5"
    // and "1e+06" already read as floats and stay as they are.
    return shown.find_first_of(".e") == std::string::npos ? shown + ".0" : shown;
}

template <typename Record>
std::string acceptedText(const Field<Record> &field) {
    if (!field.accepted.empty()) return field.accepted;
    // The cases are positions in Field's Member: 0 is uint32_t, 1 uint64_t, 2 int32_t, 3 bool and
    // the rest double. A reordered variant would still compile but give the wrong texts, and the
    // ranges have to agree with those setField enforces.
    switch (field.member.index()) {
    case 0: return "an integer from 0 to 4294967295";
    case 1: return "a non-negative integer";
    case 2: return "a signed 32-bit integer";
    case 3: return "true or false";
    default: return "a number";
    }
}

// table is only a label copied into each entry. Plain fields are listed before special keys, each
// in the order of its own table.
template <typename Record, std::size_t N>
void describeTable(const char *table, const Field<Record> (&fields)[N], const SpecialKeys &specials,
                   std::vector<TargetKeyInfo> *keys) {
    for (const Field<Record> &field : fields)
        keys->push_back({table, field.key, acceptedText(field),
                         field.absent != nullptr ? field.absent : initialText(field), field.meaning});
    for (const SpecialKey &key : specials) keys->push_back({table, key.key, key.accepted, key.initial, key.meaning});
}

}  // namespace

// The names are those of the tables in general, without the entry numbers that messages carry.
// Nothing ties this list to the readers above, so a new nested table has to be added in both
// places.
std::vector<TargetKeyInfo> targetKeys() {
    std::vector<TargetKeyInfo> keys;
    describeTable("target", TargetFields, TargetSpecialKeys, &keys);
    describeTable("target.devices", DeviceFields, NoSpecialKeys, &keys);
    describeTable("target.faults", FaultFields, FaultSpecialKeys, &keys);
    describeTable("target.faults.slots", SlotFaultFields, NoSpecialKeys, &keys);
    describeTable("target.faults.paths", PathFaultFields, PathFaultSpecialKeys, &keys);
    return keys;
}

}  // namespace morlo::host
