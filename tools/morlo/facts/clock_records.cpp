#include "tools/morlo/facts/clock_records.h"

#include <cstdio>

namespace morlo::tool {
namespace {

// Tag fields: kind in bits 0..3, value index 8..11, step 12..15, outcome
// 16..19, repeat 20..31.
constexpr std::uint32_t KindValue = 1, KindStatus = 6, KindScanTest = 14;
unsigned kindOf(std::uint32_t tag) { return tag & 0xFu; }
unsigned indexOf(std::uint32_t tag) { return (tag >> 8) & 0xFu; }
std::uint32_t stepOf(std::uint32_t tag) { return tag & 0xF000u; }
unsigned outcomeOf(std::uint32_t tag) { return (tag >> 16) & 0xFu; }

// Where a scan-test record comes from, by its step code.
struct StepName {
    std::uint32_t step;
    const char *phase;
    bool first;
};
constexpr StepName Steps[] = {
    {0x4000, "measure", true}, {0x5000, "plain", true},   {0x7000, "fixed", true},
    {0x8000, "climb", true},   {0x9000, "climb", false},  {0xA000, "bisect", true},
    {0xB000, "bisect", false}, {0xD000, "retreat", true}, {0xC000, "retreat", false},
};

struct OutcomeName {
    unsigned outcome;
    const char *word;
    const char *text;
};
constexpr OutcomeName Outcomes[] = {
    {3, "pass", "pass"},
    {4, "data_mismatch", "data mismatch"},
    {5, "failed", "failed"},
    {6, "scan_error", "scan error -350"},
    {7, "scan_error", "scan error -351"},
    {8, "scan_error", "scan error -352"},
    {9, "scan_error", "scan error -353"},
    {ScanOutcomeInstructionConstant, "instruction_path_constant", "data mismatch, instruction path constant"},
    {ScanOutcomeDataConstant, "data_path_constant", "data mismatch, data path constant"},
};
constexpr unsigned OutcomePass = 3;

// Status records whose test was skipped, by tag, with the phase they stand in.
struct SkippedTest {
    std::uint32_t tag;
    const char *phase;
};
constexpr SkippedTest SkippedTests[] = {{0x5006, "plain"}, {0x7006, "fixed"}};

constexpr std::uint32_t CalibrationWithin = 0x12006, CalibrationOff = 0x21006, LengthsConfigured = 0x3006;

// Value records by index: three per calibration pass, then the counts.
enum class ValueField { Expected, Measured, Deviation, ScanBits, IrLength, DrLength };
struct ValueName {
    unsigned index;
    int pass;  // 0 for none
    ValueField field;
};
constexpr ValueName Values[] = {
    {0, 1, ValueField::Expected}, {1, 1, ValueField::Measured}, {2, 1, ValueField::Deviation},
    {3, 2, ValueField::Expected}, {4, 2, ValueField::Measured}, {5, 2, ValueField::Deviation},
    {6, 0, ValueField::ScanBits}, {7, 0, ValueField::IrLength}, {8, 0, ValueField::DrLength},
};

const OutcomeName &outcomeNamed(unsigned outcome) {
    static constexpr OutcomeName Unknown{0, "unknown", "unknown outcome"};
    for (const OutcomeName &name : Outcomes)
        if (name.outcome == outcome) return name;
    return Unknown;
}

CalibrationPass &passNumbered(ConnectAccount *account, int pass) {
    for (CalibrationPass &known : account->calibration)
        if (known.pass == pass) return known;
    account->calibration.push_back(CalibrationPass{});
    account->calibration.back().pass = pass;
    return account->calibration.back();
}

void undecoded(ConnectAccount *account, const ClockRecord &record) {
    char text[64];
    std::snprintf(text, sizeof text, "tag 0x%X value 0x%X", record.tag, record.value);
    account->undecoded.push_back(text);
}

bool decodeValue(ConnectAccount *account, const ClockRecord &record) {
    if (record.tag != (indexOf(record.tag) << 8 | KindValue)) return false;
    for (const ValueName &name : Values) {
        if (name.index != indexOf(record.tag)) continue;
        switch (name.field) {
        case ValueField::Expected: passNumbered(account, name.pass).expectedHz = record.value; break;
        case ValueField::Measured: passNumbered(account, name.pass).measuredHz = record.value; break;
        case ValueField::Deviation: passNumbered(account, name.pass).deviationHz = record.value; break;
        case ValueField::ScanBits: account->scanBits = record.value; break;
        case ValueField::IrLength: account->irLength = record.value; break;
        case ValueField::DrLength: account->drLength = record.value; break;
        }
        return true;
    }
    return false;
}

bool decodeStatus(ConnectAccount *account, const ClockRecord &record) {
    if (record.tag == CalibrationWithin || record.tag == CalibrationOff) {
        // A status record opens each pass; its values follow it.
        CalibrationPass &pass = passNumbered(account, static_cast<int>(account->calibration.size()) + 1);
        pass.setting = record.value;
        pass.off = record.tag == CalibrationOff;
        return true;
    }
    if (record.tag == LengthsConfigured) {
        account->lengthsConfigured = true;
        return true;
    }
    for (const SkippedTest &skipped : SkippedTests) {
        if (skipped.tag != record.tag) continue;
        ScanTry test;
        test.number = static_cast<int>(account->tries.size()) + 1;
        test.phase = skipped.phase;
        test.firstOfPhase = true;
        test.setting = record.value;
        test.skipped = true;
        test.passed = true;
        test.outcomeWord = "skipped";
        test.outcomeText = "data test skipped";
        account->tries.push_back(test);
        return true;
    }
    return false;
}

bool isSearchPhase(const std::string &phase) { return phase == "climb" || phase == "bisect" || phase == "retreat"; }

bool decodeScanTest(ConnectAccount *account, const ClockRecord &record) {
    for (const StepName &step : Steps) {
        if (step.step != stepOf(record.tag) || (record.tag & 0xFFFu) != KindScanTest) continue;
        ScanTry test;
        test.phase = step.phase;
        test.firstOfPhase = step.first;
        test.setting = record.value;
        test.outcome = outcomeOf(record.tag);
        test.passed = test.outcome == OutcomePass;
        test.outcomeWord = outcomeNamed(test.outcome).word;
        test.outcomeText = outcomeNamed(test.outcome).text;
        if (step.step == 0x4000) {
            if (test.passed) test.outcomeText = "lengths found and agree";
            if (test.outcome == 5) test.outcomeText = "lengths disagree, or a path returns constant data";
            account->measurement = test;
        } else {
            test.number = static_cast<int>(account->tries.size()) + 1;
            account->tries.push_back(test);
        }
        return true;
    }
    return false;
}

}  // namespace

ConnectAccount decodeClockRecords(const std::vector<ClockRecord> &records) {
    ConnectAccount account;
    for (const ClockRecord &record : records) {
        bool known = false;
        switch (kindOf(record.tag)) {
        case KindValue: known = decodeValue(&account, record); break;
        case KindStatus: known = decodeStatus(&account, record); break;
        case KindScanTest: known = decodeScanTest(&account, record); break;
        default: break;
        }
        if (!known) undecoded(&account, record);
    }
    return account;
}

bool searched(const ConnectAccount &account) {
    for (const ScanTry &test : account.tries)
        if (isSearchPhase(test.phase)) return true;
    return false;
}

std::optional<ClockSetting> finalClock(const ConnectAccount &account) {
    if (account.tries.empty()) return std::nullopt;
    return account.tries.back().setting;
}

}  // namespace morlo::tool
