#pragma once
// One stored visit of browsing history: one line of a UTC day file in the library folder.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/dates.h"
#include "core/base/enum_names.h"

namespace vesk {

// How a page was reached. Stored as the case name.
enum class VisitTransition { link, typed, form, reload, backForward, restored, agent };

inline constexpr auto visitTransitionNames = enum_names::inOrder<VisitTransition::agent>(
    {"link", "typed", "form", "reload", "backForward", "restored", "agent"});

inline std::string_view rawValue(VisitTransition transition) {
    return enum_names::nameOf(visitTransitionNames, transition, "link");
}

// The case of a raw value, compared exactly; nothing for any other text.
inline std::optional<VisitTransition> visitTransition(std::string_view raw) {
    return enum_names::valueOf(visitTransitionNames, raw);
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
