/*
 * Checks a JSON value against a schema that is itself JSON and gathers the mismatches as lines of
 * text. schemaProblems starts a Validator at the root with an empty path; check() hands the
 * keywords to helpers, and references, alternatives, members and items lead back into check() with
 * another schema or a longer path. The root schema stays at hand throughout, because references
 * are looked up there from any depth. A mismatch does not stop the run, so one value can yield
 * several lines.
 */
#include "json_schema.h"

#include <cmath>
#include <set>

namespace morlo::tool::testing {
namespace {

using nlohmann::json;

// Accepted without any effect on the value. Definitions under $defs are looked at only when a $ref
// leads to them.
const std::set<std::string> Annotations = {"$schema", "$id", "title", "description", "$defs"};
// A name listed here is no longer reported as unsupported, so add one only together with the code
// that enforces it.
const std::set<std::string> Rules = {"type",  "enum",    "const",   "properties", "required", "additionalProperties",
                                     "items", "minimum", "maximum", "anyOf",      "$ref"};

// A float without a fractional part counts as an integer: 3.0 passes, 2.5 does not.
bool isInteger(const json &value) {
    return value.is_number_integer() ||
           (value.is_number_float() && std::floor(value.get<double>()) == value.get<double>());
}

// A type name outside these seven matches nothing, so a misspelt type in the schema shows up as a
// failure.
bool hasType(const json &value, const std::string &type) {
    if (type == "null") return value.is_null();
    if (type == "boolean") return value.is_boolean();
    if (type == "integer") return isInteger(value);
    if (type == "number") return value.is_number();
    if (type == "string") return value.is_string();
    if (type == "array") return value.is_array();
    if (type == "object") return value.is_object();
    return false;
}

// JSON values compare as JSON Schema does: 1 and 1.0 are equal.
bool sameValue(const json &a, const json &b) {
    if (a.is_number() && b.is_number()) return a.get<double>() == b.get<double>();
    return a == b;
}

// Keeps a reference to the root schema, which must outlive it. The problems and the depth are not
// reset, so use a new Validator for each run.
class Validator {
public:
    explicit Validator(const json &root) : root_(root) {}

    void check(const json &schema, const json &value, const std::string &where) {
        if (schema.is_boolean()) {
            // The schema false is how "additionalProperties": false refuses a member.
            if (!schema.get<bool>()) fail(where, "no value is allowed here");
            return;
        }
        if (!schema.is_object()) return fail(where, "the schema is neither an object nor a boolean");
        // Reported wherever the schema is applied, so a bad keyword under "items" gives three
        // lines for an array of three.
        for (const auto &[keyword, rule] : schema.items())
            if (Annotations.count(keyword) == 0 && Rules.count(keyword) == 0)
                fail(where, "the schema uses the unsupported keyword '" + keyword + "'");
        // A $ref does not replace the keywords beside it; they are checked as well.
        if (schema.contains("$ref")) reference(schema["$ref"], value, where);
        if (schema.contains("type")) type(schema["type"], value, where);
        if (schema.contains("enum")) oneOfValues(schema["enum"], value, where);
        if (schema.contains("const") && !sameValue(schema["const"], value))
            fail(where, "is not " + schema["const"].dump());
        if (schema.contains("anyOf")) anyOf(schema["anyOf"], value, where);
        // A minimum or maximum says nothing about a value that is not a number; refusing such a
        // value is left to "type".
        if (value.is_number()) bounds(schema, value, where);
        if (value.is_object()) object(schema, value, where);
        if (value.is_array() && schema.contains("items"))
            for (std::size_t i = 0; i < value.size(); ++i)
                check(schema["items"], value[i], where + "/" + std::to_string(i));
    }

    std::vector<std::string> problems;

private:
    void fail(const std::string &where, const std::string &what) {
        problems.push_back((where.empty() ? "/" : where) + ": " + what);
    }

    void reference(const json &target, const json &value, const std::string &where) {
        const std::string prefix = "#/$defs/";
        const std::string text = target.is_string() ? target.get<std::string>() : "";
        // The order matters: indexing a const JSON object by a key it lacks is undefined, so both
        // lookups are tested before check() uses them. What follows the prefix is taken as one
        // name, "word" in "#/$defs/word".
        if (text.rfind(prefix, 0) != 0 || !root_.contains("$defs") ||
            !root_["$defs"].contains(text.substr(prefix.size())))
            return fail(where, "the schema refers to '" + text + "', which it does not define");
        // A definition that only refers to itself would recurse without end; the 65th nested
        // reference is reported instead.
        if (++depth_ > 64) return fail(where, "the schema's references do not end");
        check(root_["$defs"][text.substr(prefix.size())], value, where);
        --depth_;
    }

    void type(const json &types, const json &value, const std::string &where) {
        // A single name is wrapped in a list, so that both forms of "type" take the same path.
        const json list = types.is_array() ? types : json::array({types});
        for (const json &one : list)
            if (one.is_string() && hasType(value, one.get<std::string>())) return;
        fail(where, "is " + std::string(value.type_name()) + ", not " + types.dump());
    }

    void oneOfValues(const json &values, const json &value, const std::string &where) {
        for (const json &allowed : values)
            if (sameValue(allowed, value)) return;
        fail(where, value.dump() + " is not one of " + values.dump());
    }

    // When no choice fits, the problems of the nearest one: a choice that
    // takes the value's kind and fails inside it, before one that refuses it
    // at once.
    void anyOf(const json &choices, const json &value, const std::string &where) {
        std::vector<std::string> nearest;
        bool nearestRefusesAtOnce = true;
        for (const json &choice : choices) {
            // A validator of its own keeps the failures of a choice out of the result until it is
            // known that no choice fits.
            Validator trial(root_);
            trial.check(choice, value, where);
            if (trial.problems.empty()) return;
            const std::string here = (where.empty() ? "/" : where) + ": ";
            // Lines about the value itself start with its own path, "/a: ", while those from
            // inside it start with a longer one, "/a/b: ". A missing required member is reported
            // at the value and so counts as refusing at once.
            const bool refusesAtOnce = trial.problems.front().rfind(here, 0) == 0;
            // Among equals the earlier choice stays.
            if (nearest.empty() || (nearestRefusesAtOnce && !refusesAtOnce)) {
                nearest = trial.problems;
                nearestRefusesAtOnce = refusesAtOnce;
            }
        }
        problems.insert(problems.end(), nearest.begin(), nearest.end());
    }

    void bounds(const json &schema, const json &value, const std::string &where) {
        const double number = value.get<double>();
        if (schema.contains("minimum") && number < schema["minimum"].get<double>())
            fail(where, value.dump() + " is below the minimum " + schema["minimum"].dump());
        if (schema.contains("maximum") && number > schema["maximum"].get<double>())
            fail(where, value.dump() + " is above the maximum " + schema["maximum"].dump());
    }

    void object(const json &schema, const json &value, const std::string &where) {
        if (schema.contains("required"))
            for (const json &name : schema["required"])
                if (!value.contains(name.get<std::string>()))
                    fail(where, "lacks the required '" + name.get<std::string>() + "'");
        // Without "properties", every member is treated as additional. A member that neither
        // keyword covers is accepted.
        const json properties = schema.value("properties", json::object());
        for (const auto &[name, member] : value.items()) {
            const std::string inner = where + "/" + name;
            if (properties.contains(name))
                check(properties[name], member, inner);
            else if (schema.contains("additionalProperties"))
                check(schema["additionalProperties"], member, inner);
        }
    }

    const json &root_;
    int depth_ = 0;
};

}  // namespace

std::vector<std::string> schemaProblems(const json &schema, const json &document) {
    Validator validator(schema);
    validator.check(schema, document, "");
    return validator.problems;
}

}  // namespace morlo::tool::testing
