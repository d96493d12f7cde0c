/*
 * Fetches the identity record from the library, prints its texts and gives it back, as text or as
 * one JSON object. A single result code runs through all the steps: once it is nonzero the
 * remaining steps are skipped, and it is reported at the end in either form. Text output is
 * written as it goes, while JSON is gathered in a document and written once.
 */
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
// The index is the slot in the record's texts array, so an entry moved here would label another
// slot's text.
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

// The identity document's own version: it changes when a field changes
// meaning or goes away.
constexpr int IdentitySchemaVersion = 1;

}  // namespace

std::int32_t printIdentity(const host::LoadedLibrary &library, const std::string &libraryPath, bool json,
                           std::ostream &out) {
    // The document's head: which library was asked for and which file the
    // system loaded for it (a link, a search path or an installed copy may differ).
    const std::string file = host::loadedFile(library);
    // ordered_json keeps the keys in the order they are added, so the output reads head, texts,
    // result.
    nlohmann::ordered_json document = {
        {"schema_version", IdentitySchemaVersion},
        {"command", "identity"},
        {"library", libraryPath},
        {"library_file", file.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(file)}};
    if (!json) {
        out << "morlo identity\n";
        row(out, "library", libraryPath);
        row(out, "loaded file", file.empty() ? "not known" : file);
    }
    IdentityRecord *record = nullptr;
    const std::int32_t created = library.CreateProperty(&record);
    // A create call that reports 0 but leaves the record null counts as a failure too, with a code
    // of its own; past this line a result of 0 means the record can be read.
    std::int32_t result = created != 0 ? created : record == nullptr ? MRL_IDENTITY_INCOMPLETE : 0;
    nlohmann::ordered_json texts = nlohmann::ordered_json::object();
    for (int n = 0; result == 0 && n < MRL_IDENTITY_TEXTS; ++n) {
        // A null slot is shown as an empty text, since neither the stream nor the JSON string can
        // be built from null.
        const char *text = record->texts[n] != nullptr ? record->texts[n] : "";
        texts[IdentityTexts[n].key] = text;
        if (!json) {
            const std::string label = std::to_string(n) + " " + IdentityTexts[n].label;
            // Pads the label to 33 characters so that the texts line up: "0 legal notice" has 14
            // and gets 19 spaces. A label of 33 or more still gets one, which also keeps the
            // unsigned subtraction from wrapping.
            out << "  " << label << std::string(label.size() < 33 ? 33 - label.size() : 1, ' ') << text << "\n";
        }
    }
    if (result == 0) {
        document["texts"] = texts;
        // Only a record that was created is given back, after its texts have been copied into the
        // document. If this fails, the texts are still printed but the result is the delete's
        // code.
        result = library.DeleteProperty(&record);
    }
    document["result"] = {{"code", result}, {"meaning", codeMeaning(result)}};
    if (json)
        out << jsonText(document) << "\n";
    else
        out << "Result: " << describeCode(result) << "\n";
    return result;
}

int showIdentity(const CommandLine &line, const LoadedTool &library) {
    return printIdentity(library.library, library.path, line.json, std::cout) == 0 ? ExitSound : ExitLibraryFailure;
}

}  // namespace morlo::tool
