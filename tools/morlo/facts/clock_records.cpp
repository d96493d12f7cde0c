/*
 * Decodes posted tag and value pairs into one ConnectAccount, in a single pass and in posting
 * order. The kind in a tag picks a decoder, which matches the tag against a constant table, writes
 * what it learned into the account and reports whether it knew the record; a refused record is
 * kept as text. Order matters, because tries and calibration passes are numbered by how many came
 * before them. The two queries at the end read only the finished list of tries.
 */
#include "tools/morlo/facts/clock_records.h"

#include <cstdio>

namespace morlo::tool {
namespace {

// Where a scan-test record comes from, by its step code.
struct StepName {
    std::uint32_t step;
    const char *phase;
    // Copied to firstOfPhase; the LATER steps carry false, so a run of climb tries has its start
    // marked once.
    bool first;
};
// The search words here must stay the same as those in isSearchPhase, or searched() would miss the
// phase.
constexpr StepName Steps[] = {
    {MRL_STEP_PATH_MEASUREMENT, "measure", true}, {MRL_STEP_PLAIN_BRANCH, "plain", true},
    {MRL_STEP_FIXED_BRANCH, "fixed", true},       {MRL_STEP_CLIMB_FIRST, "climb", true},
    {MRL_STEP_CLIMB_LATER, "climb", false},       {MRL_STEP_BISECT_FIRST, "bisect", true},
    {MRL_STEP_BISECT_LATER, "bisect", false},     {MRL_STEP_RETREAT_FIRST, "retreat", true},
    {MRL_STEP_RETREAT_LATER, "retreat", false},
};

struct OutcomeName {
    unsigned outcome;
    const char *word;
    const char *text;
};
// The four scan errors share one word and differ only in their text, so code that tests the word
// needs a single case for them.
constexpr OutcomeName Outcomes[] = {
    {MRL_OUTCOME_PASSED, "pass", "pass"},
    {MRL_OUTCOME_MISMATCH, "data_mismatch", "data mismatch"},
    {MRL_OUTCOME_OTHER_ERROR, "failed", "failed"},
    {MRL_OUTCOME_SCAN_ERROR_350, "scan_error", "scan error -350"},
    {MRL_OUTCOME_SCAN_ERROR_350 + 1, "scan_error", "scan error -351"},
    {MRL_OUTCOME_SCAN_ERROR_350 + 2, "scan_error", "scan error -352"},
    {MRL_OUTCOME_SCAN_ERROR_353, "scan_error", "scan error -353"},
    {MRL_OUTCOME_IR_CONSTANT, "instruction_path_constant", "data mismatch, instruction path constant"},
    {MRL_OUTCOME_DR_CONSTANT, "data_path_constant", "data mismatch, data path constant"},
};

// Status records whose test was skipped, by tag, with the phase they stand in.
struct SkippedTest {
    // Compared with the whole tag, so step and status must both match.
    std::uint32_t tag;
    const char *phase;
};
constexpr SkippedTest SkippedTests[] = {{MRL_STATUS_TAG(MRL_STEP_PLAIN_BRANCH, MRL_STATUS_SKIPPED), "plain"},
                                        {MRL_STATUS_TAG(MRL_STEP_FIXED_BRANCH, MRL_STATUS_SKIPPED), "fixed"}};

constexpr std::uint32_t CalibrationWithin = MRL_STATUS_TAG(MRL_STEP_CALIBRATION_WITHIN, MRL_STATUS_PASSED),
                        CalibrationOff = MRL_STATUS_TAG(MRL_STEP_CALIBRATION_OFF, MRL_STATUS_BAD),
                        LengthsConfigured = MRL_STATUS_TAG(MRL_STEP_LENGTHS_CONFIGURED, MRL_STATUS_SKIPPED);

// Value records by index: three per calibration pass, then the counts.
enum class ValueField { Expected, Measured, Deviation, ScanBits, IrLength, DrLength };
struct ValueName {
    unsigned index;
    int pass;  // 0 for none
    ValueField field;
};
// An index without a row here is not an error: decodeValue refuses it and the record goes to
// undecoded.
constexpr ValueName Values[] = {
    {MRL_VALUE_CALIBRATION1_EXPECTED, 1, ValueField::Expected},
    {MRL_VALUE_CALIBRATION1_MEASURED, 1, ValueField::Measured},
    {MRL_VALUE_CALIBRATION1_DEVIATION, 1, ValueField::Deviation},
    {MRL_VALUE_CALIBRATION2_EXPECTED, 2, ValueField::Expected},
    {MRL_VALUE_CALIBRATION2_MEASURED, 2, ValueField::Measured},
    {MRL_VALUE_CALIBRATION2_DEVIATION, 2, ValueField::Deviation},
    {MRL_VALUE_SCAN_BITS, 0, ValueField::ScanBits},
    {MRL_VALUE_IR_LENGTH, 0, ValueField::IrLength},
    {MRL_VALUE_DR_LENGTH, 0, ValueField::DrLength},
};

// An outcome outside the table still gives a usable entry. Unknown is static so that the returned
// reference outlives the call.
const OutcomeName &outcomeNamed(unsigned outcome) {
    static constexpr OutcomeName Unknown{0, "unknown", "unknown outcome"};
    for (const OutcomeName &name : Outcomes)
        if (name.outcome == outcome) return name;
    return Unknown;
}

// Finds the pass or appends an empty one, so values can be stored even if no status record opened
// their pass; setting and off then stay empty. The reference points into the vector and is good
// only until the next append.
CalibrationPass &passNumbered(ConnectAccount *account, int pass) {
    for (CalibrationPass &known : account->calibration)
        if (known.pass == pass) return known;
    account->calibration.push_back(CalibrationPass{});
    account->calibration.back().pass = pass;
    return account->calibration.back();
}

void undecoded(ConnectAccount *account, const ClockRecord &record) {
    // The longest text, with two eight-digit numbers, has 31 characters, so it fits.
    char text[64];
    std::snprintf(text, sizeof text, "tag 0x%X value 0x%X", record.tag, record.value);
    account->undecoded.push_back(text);
}

bool decodeValue(ConnectAccount *account, const ClockRecord &record) {
    // Rebuilds the tag from its own index; a tag that differs from the result in any bit is
    // refused.
    if (record.tag != MRL_VALUE_TAG(MRL_RECORD_INDEX(record.tag))) return false;
    for (const ValueName &name : Values) {
        if (name.index != MRL_RECORD_INDEX(record.tag)) continue;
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
        // The pass number is the count so far plus one: 1 for the first status record, 2 for the
        // second. The value records that follow find the same entry through the pass number in
        // their table row.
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
        // A skipped test counts as passed with outcome 0, so a reader must look at skipped to tell
        // it from a test that ran. It still joins the tries, which lets finalClock return its
        // setting.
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
        // A known step is not enough: the low twelve bits must equal the scan-test kind exactly.
        if (step.step != MRL_RECORD_STEP(record.tag) || (record.tag & 0xFFFu) != MRL_RECORD_KIND_SCAN_TEST) continue;
        ScanTry test;
        test.phase = step.phase;
        test.firstOfPhase = step.first;
        test.setting = record.value;
        test.outcome = MRL_RECORD_OUTCOME(record.tag);
        test.passed = test.outcome == MRL_OUTCOME_PASSED;
        test.outcomeWord = outcomeNamed(test.outcome).word;
        test.outcomeText = outcomeNamed(test.outcome).text;
        if (step.step == MRL_STEP_PATH_MEASUREMENT) {
            // For the path measurement only the text is replaced; outcomeWord stays "pass" or
            // "failed".
            if (test.passed) test.outcomeText = "lengths found and agree";
            if (test.outcome == MRL_OUTCOME_OTHER_ERROR)
                test.outcomeText = "lengths disagree, or a path returns constant data";
            // Kept out of tries, so it takes no number and cannot become the setting finalClock
            // returns. A second measurement record would replace the first.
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
        switch (MRL_RECORD_KIND(record.tag)) {
        case MRL_RECORD_KIND_VALUE: known = decodeValue(&account, record); break;
        case MRL_RECORD_KIND_STATUS: known = decodeStatus(&account, record); break;
        case MRL_RECORD_KIND_SCAN_TEST: known = decodeScanTest(&account, record); break;
        default: break;
        }
        // Covers both an unknown kind and a record its decoder refused, so no record is dropped
        // silently.
        if (!known) undecoded(&account, record);
    }
    return account;
}

// Tries of the plain and fixed branches, skipped or run, do not make a search.
bool searched(const ConnectAccount &account) {
    for (const ScanTry &test : account.tries)
        if (isSearchPhase(test.phase)) return true;
    return false;
}

std::optional<ClockSetting> finalClock(const ConnectAccount &account) {
    if (account.tries.empty()) return std::nullopt;
    // Takes the last try whether it passed or not, so it relies on the tries keeping their posting
    // order.
    return account.tries.back().setting;
}

}  // namespace morlo::tool
