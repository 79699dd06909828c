#pragma once
// The routing agent's answer: its schema, and the parser that turns the agent's text into a
// decision that names only projects the router offered. Pure; safe from any thread.

#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.h"

namespace vesk {

// A routing failure shown to the user as it stands.
class RoutingError : public std::runtime_error {
public:
    explicit RoutingError(const std::string& message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
    bool operator==(const RoutingError& other) const { return message() == other.message(); }

    static RoutingError unreadable() {
        return RoutingError("Vesk could not read the routing answer. Try again, or choose a project.");
    }
    static RoutingError indexNotReady() {
        return RoutingError("Vesk is still reading your projects. Choose a project, or search deeper again in a moment.");
    }
};

struct RouteDecision {
    enum class Mode { answer, project, clarify, anywhere };
    struct Candidate {
        std::string projectID;
        std::string reason;
        bool operator==(const Candidate&) const = default;
    };

    // The output schema of both routing passes and of the classifier's warm-up: one text for all.
    static constexpr std::string_view kSchema =
        R"({"type":"object","properties":{"mode":{"type":"string","enum":["answer","project","clarify","anywhere"]},)"
        R"("project_id":{"type":["string","null"]},"confidence":{"type":"number"},"reason":{"type":"string"},)"
        R"("candidates":{"type":"array","items":{"type":"object","properties":{"project_id":{"type":"string"},)"
        R"("reason":{"type":"string"}},"required":["project_id","reason"],"additionalProperties":false}},)"
        R"("title":{"type":"string"}},"required":["mode","project_id","confidence","reason","candidates","title"],)"
        R"("additionalProperties":false})";

    Mode mode = Mode::answer;
    std::optional<std::string> projectID;
    double confidence = 0;
    std::string reason;
    std::vector<Candidate> candidates;
    std::string title;

    bool operator==(const RouteDecision&) const = default;

    // Throws RoutingError::unreadable() when no usable mode is left.
    static RouteDecision parse(std::string_view text, const std::set<std::string>& validIDs,
                               const std::string& fallbackTitle);

    // The first JSON object of the text: the whole text, or from its first "{" to its last "}".
    static std::optional<Json> jsonObject(std::string_view text);
    // One line within `limit` characters, ending in a full stop when not empty.
    static std::string sentence(const std::optional<std::string>& text, std::size_t limit);
    // A conversation title without quotes or final punctuation; none without a letter or digit.
    static std::optional<std::string> conversationTitle(const std::optional<std::string>& text);
    // Trimmed, without trailing slashes (a lone "/" stays).
    static std::string normalizedID(std::string_view id);
};

std::string_view rawValue(RouteDecision::Mode mode);
std::optional<RouteDecision::Mode> routeDecisionMode(std::string_view raw);

}  // namespace vesk
