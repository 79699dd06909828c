#pragma once
// The selected tab of one window: the selection, the tab marked selected while the browse surface
// shows it, the user's own last selection, and where the selection goes when a tab leaves.
// Main thread only.

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/published.h"
#include "core/browser/tab_order.h"

namespace vesk {

struct TabSelectionMark {
    Published<std::optional<std::string>> tabID;
    std::any animation;  // whatever the view layer animates with; empty for none
};

class TabSelection {
public:
    class Host {
    public:
        virtual ~Host() = default;
        // The browse surface is in front.
        virtual bool showsTabs() const = 0;
        // The time a tab taken out of sight starts its hidden time at.
        virtual Date hiddenTime() const = 0;
        // Another tab is selected.
        virtual void selectionMoved() = 0;
    };

    TabSelection(const TabOrder& order, Host& host);
    TabSelection(const TabSelection&) = delete;
    TabSelection& operator=(const TabSelection&) = delete;

    Published<std::optional<std::string>> selected;
    TabSelectionMark mark;
    // Makes the mark's animation; three switches a second animate, faster ones do not.
    std::function<std::any()> animation;
    // The last tab selected that is not an agent's.
    std::optional<std::string> lastPersonal;
    // The window's record selects the last of the user's own tabs it keeps, else its first.
    void write(SavedWindow& record) const;
    std::function<double()> mediaClock;  // monotonic seconds

    TabPointer active() const;
    // The selected tab while the browse surface shows it.
    TabPointer shown() const;
    // The ordered tabs less blank start tabs, but for a selected or grouped one.
    std::vector<TabPointer> visibleTabs() const;

    void set(const std::optional<std::string>& id);
    // Marks the shown tab selected, and the one marked before hidden since now.
    void updateMark(bool animated);
    // The tab `offset` places from the selected one among the visible tabs, round the ends.
    TabPointer relative(int offset) const;
    // The visible tab of Ctrl+1 … Ctrl+8, and the last for 9.
    TabPointer numbered(int number) const;
    // Where the selection goes when `removed` leaves `list`, the visible tabs before it left.
    std::optional<std::string> next(const TabPointer& removed, const std::vector<TabPointer>& list,
                                    bool preferOpener) const;

private:
    const TabOrder& order_;
    Host& host_;
    std::weak_ptr<BrowserTab> marked_;
    std::vector<double> recent_;
};

}  // namespace vesk
