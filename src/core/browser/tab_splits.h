#pragma once
// Split view of one window: the pairs of its tabs shown side by side in the card, a tab in one
// pair at most, and the shown side's partner kept awake. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/published.h"
#include "core/browser/tab_order.h"
#include "core/browser/tab_selection.h"

namespace vesk {

class TabSplits {
public:
    class Host {
    public:
        virtual ~Host() = default;
        // The time a tab taken out of sight starts its hidden time at.
        virtual Date hiddenTime() const = 0;
        // The user changed a split: the window keeps it.
        virtual void splitsChanged() = 0;
    };

    TabSplits(const TabOrder& order, const TabSelection& selection, Host& host)
        : order_(order), selection_(selection), host_(host) {}
    TabSplits(const TabSplits&) = delete;
    TabSplits& operator=(const TabSplits&) = delete;

    Published<std::vector<TabSplit>> splits;
    // The selected tab is one side of a split.
    Published<bool> showsSplit{false};

    // The split holding the tab, while both its tabs are in the window.
    std::optional<TabSplit> splitOf(const std::string& tabID) const;
    // Splits whose two tabs are both still in the window, of the user's own.
    std::vector<TabSplit> valid(const std::vector<TabSplit>& candidates) const;
    // A saved window's splits, the invalid ones left out.
    void restore(const std::vector<TabSplit>& saved) { splits.set(valid(saved)); }
    void add(TabSplit split);
    // The split of the tab ends; both stay open.
    void separate(const std::string& tabID);
    void setRatio(const std::string& tabID, double ratio);
    // The window's record keeps the valid splits of the tabs it keeps.
    void write(SavedWindow& record) const;

    // After the selection changed.
    void followSelection();
    // After what is shown changed: the shown partner stays awake; one no longer shown starts its hidden time.
    void followShownTab();

private:
    void set(std::vector<TabSplit> next);

    const TabOrder& order_;
    const TabSelection& selection_;
    Host& host_;
    std::weak_ptr<BrowserTab> shownPartner_;
};

}  // namespace vesk
