// A ScanAdapter in front of another one that notes every argument value the
// library passes, slot by slot, before passing the call on unchanged. Values
// are noted under the argument names of docs/caller-contract.md; a pointer
// the library passes is noted as 0 (null) or 1 (not null).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "morlo/morlo.h"

namespace morlo::test {

// (adapter slot, argument names) -> the value tuples seen.
using ArgumentValues = std::map<std::pair<unsigned, std::string>, std::set<std::vector<std::int64_t>>>;

class ArgumentSpy {
public:
    ArgumentSpy(ScanAdapter *inner, void *innerContext);

    ScanAdapter *adapter() { return &table_; }
    void *context() { return this; }
    const ArgumentValues &seen() const { return seen_; }

    void note(unsigned slot, const char *arguments, std::vector<std::int64_t> values);
    void noteScanRecord(unsigned slot, const ScanRecord *record);
    const ScanAdapter &inner() const { return *inner_; }
    void *innerContext() const { return innerContext_; }

private:
    ScanAdapter table_{};
    ScanAdapter *inner_;
    void *innerContext_;
    ArgumentValues seen_;
};

}  // namespace morlo::test
