#pragma once
// What the since notice knows of one tab's page: the change found, the agent's sentence about it
// and where the user is among its new parts.

#include <optional>
#include <string>

#include "core/base/dates.h"
#include "core/memory/page_scan.h"

namespace vesk {

// The agent's sentence about the new parts, as far as it got.
struct SinceSummaryState {
    enum class Kind { idle, working, done, failed, signIn };
    Kind kind = Kind::idle;
    std::string text;  // when done
    static SinceSummaryState done(std::string text) { return {Kind::done, std::move(text)}; }
    bool operator==(const SinceSummaryState&) const = default;
};

struct SincePageState {
    std::string url;
    std::optional<std::string> siteName;
    SinceChange change;
    Date versionAt{};
    SinceSummaryState summary;
    std::optional<int> cursor;     // the new part last gone to
    std::optional<int> partCount;  // new parts the last paint found
    bool highlightAll = false;
    bool tinting = false;
    bool operator==(const SincePageState&) const = default;
};

}  // namespace vesk
