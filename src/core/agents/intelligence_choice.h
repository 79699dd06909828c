#pragma once
// The model and effort chosen for one background agent call, and the feature the call serves.

#include <optional>
#include <string>
#include <string_view>

#include "core/base/json.h"

namespace vesk {

enum class IntelligenceOperation {
    routing,
    deepRouting,
    tabGrouping,
    tabAssignment,
    projectAreas,
    timeline,
    historySearch,
    sinceSummary,
    compareTable,
    general,
};

std::string_view rawValue(IntelligenceOperation operation);
std::optional<IntelligenceOperation> intelligenceOperation(std::string_view raw);

// An absent field means the tool's own default.
struct IntelligenceChoice {
    std::optional<std::string> model;
    std::optional<std::string> effort;
    bool operator==(const IntelligenceChoice&) const = default;
};

void to_json(Json& json, const IntelligenceChoice& choice);
void from_json(const Json& json, IntelligenceChoice& choice);

}  // namespace vesk
