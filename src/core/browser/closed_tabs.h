#pragma once
// The closed-tab stack of one window: the fifty tabs closed last, with where each stood, and
// their summaries newest first. Main thread only.

#include <optional>
#include <string>
#include <vector>

#include "core/base/published.h"
#include "core/browser/session_records.h"
#include "core/browser/tab_order.h"

namespace vesk {

struct ClosedTab {
    SavedTab saved;
    TabPosition position;
    std::string entryID;
    Date closedAt;
    // The record a reopened tab starts from: a new id and none of the closed tab's dates.
    SavedTab reopened() const;
};

struct ClosedTabSummary {
    std::string id;
    std::string title;
    std::string url;
    Date closedAt;
    bool operator==(const ClosedTabSummary&) const = default;
};

class ClosedTabs {
public:
    static constexpr std::size_t kLimit = 50;

    ClosedTabs() = default;
    ClosedTabs(const ClosedTabs&) = delete;
    ClosedTabs& operator=(const ClosedTabs&) = delete;

    // Newest first.
    Published<std::vector<ClosedTabSummary>> summaries;

    // Keeps the entry on top; the oldest goes past the limit.
    void push(ClosedTab entry);
    // The newest entry, taken off the stack.
    std::optional<ClosedTab> takeLast();
    std::optional<ClosedTab> take(const std::string& entryID);
    std::optional<Date> lastClosedAt() const;
    int count() const { return static_cast<int>(entries_.size()); }
    void clear() { set({}); }

private:
    void set(std::vector<ClosedTab> next);

    std::vector<ClosedTab> entries_;
};

}  // namespace vesk
