#include "tools/morlo/commands/identity.h"

#include <iostream>

#include <nlohmann/json.hpp>

#include "tools/morlo/judge/verdict.h"
#include "tools/morlo/text/text_format.h"

namespace morlo::tool {
namespace {

// What each of the 23 texts is, in slot order, with its JSON key.
struct IdentityText {
    const char *key;
    const char *label;
};
constexpr IdentityText IdentityTexts[MRL_IDENTITY_TEXTS] = {
    {"legal_notice", "legal notice"},
    {"company", "company"},
    {"product_family", "product family"},
    {"product", "product"},
    {"product_version_1", "product version, part 1"},
    {"product_version_2", "product version, part 2"},
    {"product_version_3", "product version, part 3"},
    {"product_version_4", "product version, part 4"},
    {"file_description", "file description"},
    {"file_version_1", "file version, part 1"},
    {"file_version_2", "file version, part 2"},
    {"file_version_3", "file version, part 3"},
    {"file_version_4", "file version, part 4"},
    {"build_date", "build date"},
    {"build_time", "build time"},
    {"description", "description"},
    {"parent_description", "description under the parent"},
    {"tag", "short tag"},
    {"name", "name"},
    {"file_name", "file name"},
    {"parent_tag", "parent's short tag"},
    {"parent_name", "parent's name"},
    {"parent_file_name", "parent's file name"},
};

}  // namespace

std::int32_t printIdentity(const host::LoadedLibrary &library, const std::string &libraryPath, bool json,
                           std::ostream &out) {
    IdentityRecord *record = nullptr;
    const std::int32_t created = library.CreateProperty(&record);
    if (created != 0 || record == nullptr) {
        out << (json
                    ? jsonText(nlohmann::ordered_json{
                          {"library", libraryPath}, {"result", {{"code", created}, {"meaning", codeMeaning(created)}}}})
                    : "morlo identity\nResult: " + describeCode(created))
            << "\n";
        return created != 0 ? created : MRL_IDENTITY_INCOMPLETE;
    }
    nlohmann::ordered_json texts = nlohmann::ordered_json::object();
    if (!json) out << "morlo identity\n  library" << std::string(26, ' ') << libraryPath << "\n";
    for (int n = 0; n < MRL_IDENTITY_TEXTS; ++n) {
        const char *text = record->texts[n] != nullptr ? record->texts[n] : "";
        texts[IdentityTexts[n].key] = text;
        if (!json) {
            const std::string label = std::to_string(n) + " " + IdentityTexts[n].label;
            out << "  " << label << std::string(label.size() < 33 ? 33 - label.size() : 1, ' ') << text << "\n";
        }
    }
    const std::int32_t deleted = library.DeleteProperty(&record);
    if (json)
        out << jsonText(nlohmann::ordered_json{{"library", libraryPath},
                                               {"texts", texts},
                                               {"result", {{"code", deleted}, {"meaning", codeMeaning(deleted)}}}})
            << "\n";
    else
        out << "Result: " << describeCode(deleted) << "\n";
    return deleted;
}

int showIdentity(const CommandLine &line, const LoadedTool &library) {
    return printIdentity(library.library, library.path, line.json, std::cout) == 0 ? ExitSound : ExitLibraryFailure;
}

}  // namespace morlo::tool
