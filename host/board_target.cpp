#include "host/board_target.h"

#include <cstdint>
#include <limits>
#include <variant>

namespace morlo::host {

std::string atLine(const std::string &path, const toml::source_region &where, const std::string &message) {
    return path + ":" + std::to_string(where.begin.line) + ": " + message;
}

namespace {

// One plain key of a table and the member it sets.
template <typename Record>
struct Field {
    const char *key;
    std::variant<uint32_t Record::*, uint64_t Record::*, int32_t Record::*, bool Record::*, double Record::*> member;
};

const Field<sim::BoardDescription> TargetFields[] = {
    {"extra_bits", &sim::BoardDescription::extraBits},
    {"controller_kind", &sim::BoardDescription::controllerKind},
    {"can_program", &sim::BoardDescription::canProgram},
    {"can_measure", &sim::BoardDescription::canMeasure},
    {"start_setting", &sim::BoardDescription::startSetting},
    {"max_working_hz", &sim::BoardDescription::maxWorkingHz},
    {"error_seed", &sim::BoardDescription::errorSeed},
    {"measure_factor", &sim::BoardDescription::measureFactor},
    {"link_delay_minimum", &sim::BoardDescription::linkDelayMinimum},
    {"link_delay_maximum", &sim::BoardDescription::linkDelayMaximum},
    {"link_delay_start", &sim::BoardDescription::linkDelayStart},
    {"end_delay_once", &sim::BoardDescription::endDelayOnce},
    {"end_delay_many", &sim::BoardDescription::endDelayMany},
    {"dts_kind", &sim::BoardDescription::dtsKind},
    {"ts_present", &sim::BoardDescription::tsPresent},
    {"ts_read_back_bit25", &sim::BoardDescription::tsReadBackBit25},
    {"ts_read_back_bit26", &sim::BoardDescription::tsReadBackBit26},
};

const Field<sim::DeviceDescription> DeviceFields[] = {
    {"ir_length", &sim::DeviceDescription::irLength},
    {"ir_capture", &sim::DeviceDescription::irCapture},
    {"idcode", &sim::DeviceDescription::idcode},
};

const Field<sim::BoardFaults> FaultFields[] = {
    {"withhold_accepted", &sim::BoardFaults::withholdAccepted},
};

const Field<sim::SlotFault> SlotFaultFields[] = {
    {"slot", &sim::SlotFault::slot},
    {"call", &sim::SlotFault::call},
    {"code", &sim::SlotFault::code},
};

const Field<sim::PathFault> PathFaultFields[] = {
    {"extra_length", &sim::PathFault::extraLength},
};

// Keyword values, each table walked by one reader.
template <typename Value>
struct Keyword {
    const char *word;
    Value value;
};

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

// Where a reader is: the file, and the name of the table for messages.
struct Place {
    const std::string &path;
    std::string table;  // "" for [target] itself, else "devices[2]", "faults", ...
};

std::string qualified(const Place &place, std::string_view key) {
    return place.table.empty() ? std::string(key) : place.table + "." + std::string(key);
}

bool fail(const Place &place, const toml::node &node, const std::string &message, std::string *error) {
    *error = atLine(place.path, node.source(), message);
    return false;
}

// The same for the key handlers, which answer -1 for an error.
int refuse(const Place &place, const toml::node &node, const std::string &message, std::string *error) {
    fail(place, node, message, error);
    return -1;
}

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
    int64_t number = 0;
    if (auto member = std::get_if<uint32_t Record::*>(&field.member)) {
        if (!readInteger(node, 0, std::numeric_limits<uint32_t>::max(), &number))
            return fail(place, node, name + "must be an integer from 0 to 4294967295", error);
        record->**member = static_cast<uint32_t>(number);
    } else if (auto member = std::get_if<uint64_t Record::*>(&field.member)) {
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
        if (!node.is_number()) return fail(place, node, name + "must be a number", error);
        record->**member = node.value<double>().value_or(0.0);
    }
    return true;
}

template <typename Value, std::size_t N>
bool setKeyword(const Keyword<Value> (&words)[N], const toml::node &node, const Place &place, std::string_view key,
                Value *value, std::string *error) {
    if (const auto *text = node.as_string())
        for (const Keyword<Value> &word : words)
            if (text->get() == word.word) return *value = word.value, true;
    std::string list;
    for (const Keyword<Value> &word : words) list += std::string(list.empty() ? "" : ", ") + "\"" + word.word + "\"";
    return fail(place, node, "target key '" + qualified(place, key) + "' must be one of " + list, error);
}

// Reads the plain keys of a table; special(key, node) handles the others and
// returns 1 when it took the key, 0 when it does not know it, -1 on an error.
template <typename Record, std::size_t N, typename Special>
bool readTable(const toml::table &table, const Field<Record> (&fields)[N], const Place &place, Record *record,
               std::string *error, Special special) {
    for (const auto &[key, node] : table) {
        const Field<Record> *field = nullptr;
        for (const Field<Record> &candidate : fields)
            if (key.str() == candidate.key) field = &candidate;
        if (field != nullptr) {
            if (!setField(*field, node, place, record, error)) return false;
            continue;
        }
        const int taken = special(key.str(), node);
        if (taken < 0) return false;
        if (taken == 0) {
            *error = atLine(place.path, key.source(),
                            "unknown target key '" + std::string(key.str()) + "'" +
                                (place.table.empty() ? "" : " (in " + place.table + ")"));
            return false;
        }
    }
    return true;
}

// An array of tables ([[target.devices]] and the like), each read by readOne.
template <typename ReadOne>
int readArray(const toml::node &node, const Place &place, std::string_view key, std::string *error, ReadOne readOne) {
    const auto *array = node.as_array();
    if (array == nullptr || (!array->empty() && !array->is_array_of_tables()))
        return refuse(place, node, "target key '" + qualified(place, key) + "' must be an array of tables", error);
    std::size_t index = 1;
    for (const toml::node &element : *array) {
        const Place inner{place.path, qualified(place, key) + "[" + std::to_string(index++) + "]"};
        if (!readOne(*element.as_table(), inner)) return -1;
    }
    return 1;
}

int noSpecialKeys(std::string_view, const toml::node &) { return 0; }

bool readDevice(const toml::table &table, const Place &place, sim::BoardDescription *target, std::string *error) {
    sim::DeviceDescription device;
    if (!readTable(table, DeviceFields, place, &device, error, noSpecialKeys)) return false;
    device.hasIdcode = table.contains("idcode");
    target->devices.push_back(device);
    return true;
}

bool readPathFault(const toml::table &table, const Place &place, sim::BoardFaults *faults, std::string *error) {
    sim::PathFault fault;
    const auto special = [&](std::string_view key, const toml::node &node) {
        if (key == "path") return setKeyword(PathWords, node, place, key, &fault.path, error) ? 1 : -1;
        if (key == "kind") return setKeyword(PathFaultWords, node, place, key, &fault.kind, error) ? 1 : -1;
        return 0;
    };
    if (!readTable(table, PathFaultFields, place, &fault, error, special)) return false;
    faults->paths.push_back(fault);
    return true;
}

bool readFaults(const toml::table &table, const Place &place, sim::BoardFaults *faults, std::string *error) {
    const auto special = [&](std::string_view key, const toml::node &node) {
        if (key == "not_ready") return setKeyword(SpanWords, node, place, key, &faults->notReady, error) ? 1 : -1;
        if (key == "lost_sync") return setKeyword(SpanWords, node, place, key, &faults->lostSync, error) ? 1 : -1;
        if (key == "tap_away") return setKeyword(SpanWords, node, place, key, &faults->tapAway, error) ? 1 : -1;
        if (key == "slots")
            return readArray(node, place, key, error, [&](const toml::table &element, const Place &inner) {
                sim::SlotFault fault;
                if (!readTable(element, SlotFaultFields, inner, &fault, error, noSpecialKeys)) return false;
                faults->slots.push_back(fault);
                return true;
            });
        if (key == "paths")
            return readArray(node, place, key, error, [&](const toml::table &element, const Place &inner) {
                return readPathFault(element, inner, faults, error);
            });
        return 0;
    };
    return readTable(table, FaultFields, place, faults, error, special);
}

}  // namespace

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
            return readFaults(*node.as_table(), Place{path, "faults"}, &target->faults, error) ? 1 : -1;
        }
        return 0;
    };
    if (!readTable(table, TargetFields, place, target, error, special)) return false;
    // What the model itself refuses (an IR capture without 01, two faults on one path, ...).
    const std::vector<std::string> problems = sim::checkBoard(*target);
    if (!problems.empty()) {
        *error = atLine(path, table.source(), "[target]: " + problems.front());
        return false;
    }
    return true;
}

}  // namespace morlo::host
