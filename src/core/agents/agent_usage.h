#pragma once
// What a run or a turn consumed, and the tool actions its permissions refused. Both are stored in
// thread files, so their JSON form is a file format.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base/json.h"

namespace vesk {

struct PermissionDenial {
    std::string toolName;
    std::optional<std::string> toolUseID;
    std::string summary;  // one line saying what the action would have done
    std::optional<std::string> target;  // the file, command or address it aimed at

    // One entry of a claude result's "permission_denials"; nothing when unusable.
    static std::optional<PermissionDenial> fromClaude(const Json& entry);


    bool operator==(const PermissionDenial&) const = default;
};

struct AgentUsage {
    std::int64_t inputTokens = 0;
    std::int64_t cachedInputTokens = 0;
    std::int64_t outputTokens = 0;
    std::int64_t reasoningTokens = 0;
    std::optional<double> costUSD;
    std::optional<std::int64_t> durationMs;
    std::optional<std::int64_t> turns;
    std::int64_t permissionDenials = 0;
    std::optional<std::vector<PermissionDenial>> denials;

    bool operator==(const AgentUsage&) const = default;
};

// Keys in field order, absent optionals left out. Reading throws when a required key is missing
// or a value has the wrong type; a null optional reads as absent.
void to_json(Json& json, const PermissionDenial& denial);
void to_json(OrderedJson& json, const PermissionDenial& denial);
void from_json(const Json& json, PermissionDenial& denial);
void from_json(const OrderedJson& json, PermissionDenial& denial);
void to_json(Json& json, const AgentUsage& usage);
void to_json(OrderedJson& json, const AgentUsage& usage);
void from_json(const Json& json, AgentUsage& usage);
void from_json(const OrderedJson& json, AgentUsage& usage);

}  // namespace vesk
