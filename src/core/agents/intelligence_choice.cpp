/*
 * Translates operations to and from their text names through one shared table, and choices to and
 * from JSON.
 */
#include "core/agents/intelligence_choice.h"

#include "core/base/enum_names.h"

namespace vesk {
namespace {

// The names stand in the order of the enumerators, ending with general; a new operation needs its
// name at the same position.
constexpr auto names = enum_names::inOrder<IntelligenceOperation::general>(
    {"routing", "deepRouting", "tabGrouping", "tabAssignment", "projectAreas", "timeline", "historySearch",
     "sinceSummary", "compareTable", "general"});

}  // namespace

std::string_view rawValue(IntelligenceOperation operation) { return enum_names::nameOf(names, operation, "general"); }

std::optional<IntelligenceOperation> intelligenceOperation(std::string_view raw) {
    return enum_names::valueOf(names, raw);
}

void to_json(Json& json, const IntelligenceChoice& choice) {
    // Starting from an object makes a choice without fields {} instead of null.
    json = Json::object();
    if (choice.model) json["model"] = *choice.model;
    if (choice.effort) json["effort"] = *choice.effort;
}

void from_json(const Json& json, IntelligenceChoice& choice) {
    choice.model = json::optionalString(json, "model");
    choice.effort = json::optionalString(json, "effort");
}

}  // namespace vesk
