// A validator for the part of JSON Schema (draft 2020-12) that the report
// schema in docs/ uses: type (one or a list), enum, const, properties,
// required, additionalProperties (false or a schema), items, minimum, maximum,
// anyOf and $ref to "#/$defs/NAME"; title, description, $schema, $id and
// $defs are annotations. Any other keyword is reported rather than ignored,
// so the schema cannot claim a rule that goes unchecked.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace morlo::tool::testing {

// Every way the document breaks the schema, one line each with its JSON
// pointer ("/verdict/status: not one of the allowed values"); empty when it is valid.
std::vector<std::string> schemaProblems(const nlohmann::json &schema, const nlohmann::json &document);

}  // namespace morlo::tool::testing
