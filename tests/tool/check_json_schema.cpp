// check_json_schema SCHEMA DOCUMENT: exit status 0 when the JSON document
// validates against the schema, 1 with every problem listed when it does not,
// 2 when a file cannot be read as JSON.
#include <fstream>
#include <iostream>

#include "json_schema.h"

namespace {

bool readJson(const char *path, nlohmann::json *value) {
    std::ifstream file(path, std::ios::binary);
    *value = nlohmann::json::parse(file, nullptr, false);
    if (!file.is_open() || value->is_discarded()) {
        std::cerr << path << ": not readable as JSON\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::cerr << "usage: check_json_schema SCHEMA DOCUMENT\n";
        return 2;
    }
    nlohmann::json schema, document;
    if (!readJson(argv[1], &schema) || !readJson(argv[2], &document)) return 2;
    const std::vector<std::string> problems = morlo::tool::testing::schemaProblems(schema, document);
    for (const std::string &problem : problems) std::cerr << argv[2] << ": " << problem << "\n";
    return problems.empty() ? 0 : 1;
}
