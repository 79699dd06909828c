#pragma once
// One stored visit of browsing history: one line of a UTC day file in the library folder.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/dates.h"

namespace vesk {

// How a page was reached. Stored as the case name.
enum class VisitTransition { link, typed, form, reload, backForward, restored, agent };

inline std::string_view rawValue(VisitTransition transition) {
    switch (transition) {
        case VisitTransition::link:
            return "link";
        case VisitTransition::typed:
            return "typed";
        case VisitTransition::form:
            return "form";
        case VisitTransition::reload:
            return "reload";
        case VisitTransition::backForward:
            return "backForward";
        case VisitTransition::restored:
            return "restored";
        case VisitTransition::agent:
            return "agent";
    }
    return "link";
}

// The case of a raw value, compared exactly; nothing for any other text.
inline std::optional<VisitTransition> visitTransition(std::string_view raw) {
    for (auto transition :
         {VisitTransition::link, VisitTransition::typed, VisitTransition::form, VisitTransition::reload,
          VisitTransition::backForward, VisitTransition::restored, VisitTransition::agent}) {
        if (rawValue(transition) == raw) return transition;
    }
    return std::nullopt;
}

struct HistoryVisit {
    std::string id;  // upper-case UUID, unique within its day file
    std::string url;
    std::string title;
    std::string textExcerpt;  // empty for sensitive and imported visits
    Date visitedAt;           // whole seconds; decides the day file
    Date lastVisitedAt;       // the latest revisit folded in; visitedAt when never folded
    std::int64_t visitCount = 1;
    std::optional<std::string> tabID;
    std::optional<std::string> openerTabID;
    std::optional<VisitTransition> transition;
    std::optional<std::string> source;  // the browser an imported visit came from
    std::optional<bool> sensitive;      // only ever true: no model may receive the page's content
    std::optional<std::int64_t> foregroundSeconds;

    bool isSensitive() const { return sensitive.value_or(false); }
    void markSensitive(bool value) { sensitive = value ? std::optional<bool>(true) : std::nullopt; }
    bool operator==(const HistoryVisit&) const = default;
};

}  // namespace vesk
