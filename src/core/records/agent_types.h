#pragma once
// The agent tools, the access a run gets and the kind of invocation, with their stored raw strings.
// Header-only so that transcript code can name a provider without linking the runtime.

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/base/enum_names.h"

namespace vesk {

enum class AgentProvider { codex, claude };
enum class AgentAccess { readOnly, projectWrite };
enum class AgentProfile { task, classify, explore };

// Every list of all providers runs in this order.
inline constexpr std::array<AgentProvider, 2> allAgentProviders{AgentProvider::codex, AgentProvider::claude};

inline std::string_view rawValue(AgentProvider provider) {
    return provider == AgentProvider::codex ? "codex" : "claude";
}
inline std::string_view rawValue(AgentAccess access) {
    return access == AgentAccess::readOnly ? "readOnly" : "projectWrite";
}
inline constexpr auto agentProfileNames = enum_names::inOrder<AgentProfile::explore>({"task", "classify", "explore"});

inline std::string_view rawValue(AgentProfile profile) {
    return enum_names::nameOf(agentProfileNames, profile, "task");
}

// The name used in every user-facing text.
inline std::string displayName(AgentProvider provider) {
    return provider == AgentProvider::codex ? "Codex" : "Claude Code";
}

inline std::optional<AgentProvider> agentProvider(std::string_view raw) {
    if (raw == "codex") return AgentProvider::codex;
    if (raw == "claude") return AgentProvider::claude;
    return std::nullopt;
}
inline std::optional<AgentAccess> agentAccess(std::string_view raw) {
    if (raw == "readOnly") return AgentAccess::readOnly;
    if (raw == "projectWrite") return AgentAccess::projectWrite;
    return std::nullopt;
}
inline std::optional<AgentProfile> agentProfile(std::string_view raw) {
    return enum_names::valueOf(agentProfileNames, raw);
}

namespace detail {
template <class Enum, class BasicJson, class Parse>
void readRaw(const BasicJson& json, Enum& value, Parse parse, const char* what) {
    if (!json.is_string()) throw std::invalid_argument(std::string(what) + " is not a string");
    auto parsed = parse(json.template get_ref<const typename BasicJson::string_t&>());
    if (!parsed) throw std::invalid_argument(std::string("unknown ") + what);
    value = *parsed;
}
}  // namespace detail

// Stored as raw strings; an unknown string fails to decode.
template <class BasicJson>
void to_json(BasicJson& json, AgentProvider value) {
    json = std::string(rawValue(value));
}
template <class BasicJson>
void from_json(const BasicJson& json, AgentProvider& value) {
    detail::readRaw(json, value, agentProvider, "provider");
}
template <class BasicJson>
void to_json(BasicJson& json, AgentAccess value) {
    json = std::string(rawValue(value));
}
template <class BasicJson>
void from_json(const BasicJson& json, AgentAccess& value) {
    detail::readRaw(json, value, agentAccess, "access");
}
template <class BasicJson>
void to_json(BasicJson& json, AgentProfile value) {
    json = std::string(rawValue(value));
}
template <class BasicJson>
void from_json(const BasicJson& json, AgentProfile& value) {
    detail::readRaw(json, value, agentProfile, "profile");
}

// The one error of agent runs; `what()` is the sentence shown to the user.
class AgentRuntimeError : public std::runtime_error {
public:
    explicit AgentRuntimeError(const std::string& message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
};

}  // namespace vesk
