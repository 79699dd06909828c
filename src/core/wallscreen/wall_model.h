#pragma once
// The wall of one window: its item list kept in step with the window's tabs, the pinned tabs the
// plate shows, the tabs picked with Ctrl and Shift clicks, the group being renamed, the held
// places of tabs closed from the list while the pointer stays over it, and the drag in progress
// with its drop target. Views report their frames and scroll offset here so pointer positions
// map onto the list. Changes tabs only through the window model. Main thread only.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sigc++/connection.h>

#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/base/timer.h"
#include "core/browser/browser_model.h"
#include "core/wallscreen/wall_list_layout.h"
#include "core/wallscreen/window_layout.h"

namespace vesk {

// The modifier keys of a press that count for the wall.
struct RowModifiers {
    bool control = false;  // toggles a tab in the picked set
    bool shift = false;    // picks a run of rows
};

class WallModel {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    struct Drag {
        struct Subject {
            enum class Kind { tab, group };
            Kind kind = Kind::tab;
            std::string id;
            bool operator==(const Subject&) const = default;
            static Subject tab(std::string id) { return {Kind::tab, std::move(id)}; }
            static Subject group(std::string id) { return {Kind::group, std::move(id)}; }
        };
        Subject subject;
        int originIndex = 0;
        bool fromPlate = false;
        Point location;
        Size translation;
        std::optional<WallDropTarget> target;
        bool operator==(const Drag&) const = default;
    };

    static constexpr std::chrono::milliseconds kReleaseDelay{400};
    static constexpr std::chrono::milliseconds kHoverPauseAfterScroll{120};

    explicit WallModel(std::shared_ptr<BrowserModel> browser, Clock clock = {});
    ~WallModel();
    WallModel(const WallModel&) = delete;
    WallModel& operator=(const WallModel&) = delete;

    BrowserModel& browser() const { return *browser_; }
    const std::shared_ptr<BrowserModel>& browserPointer() const { return browser_; }

    Published<std::vector<WallItem>> items;
    Published<std::vector<std::string>> pins;
    Published<std::optional<Drag>> drag;
    Published<std::optional<std::string>> renamingGroupID;
    Published<std::set<std::string>> multiSelection;
    Published<bool> holdingPlaces{false};
    // Whether the latest change of `items` is to be shown with the disclosure animation.
    bool itemsChangeAnimated = false;

    // Reported by the views, in the wall's coordinates.
    Rect listFrame;
    Rect plateFrame;
    Rect launcherFrame;
    double scrollOffset = 0;
    std::function<void(const TabPointer&)> onLauncherDrop;

    void rebuild(bool animated);
    // A press on a tab row or tile: selects, or changes the picked set.
    void pressRow(const TabPointer& tab, RowModifiers modifiers);
    void clearMultiSelection();
    // Closes a tab from its row, keeping its place while the pointer stays over the list.
    void closeInPlace(const TabPointer& tab);
    void pointerInList(bool inside);
    std::vector<std::string> tabsForNewGroup(const TabPointer& including) const;
    std::optional<std::string> newGroup(const TabPointer& including);
    // The picked tabs that can be compared, in display order; empty unless `including` is picked.
    std::vector<std::string> tabsForCompare(const TabPointer& including) const;

    // A scroll event anywhere in the window: rows start no hover for a moment.
    void noteScroll();
    bool hoverSuppressed() const;

    // Dragging.
    void beginDrag(const Drag::Subject& subject, Point location, Size translation);
    void updateDrag(Point location, Size translation);
    void endDrag(bool commit);
    // Escape: cancels a running drag and answers true; false lets the key through.
    bool cancelDragOnEscape();
    std::optional<int> landingIndex() const;
    // The pin slot under a point of the plate.
    int pinSlot(Point location, const std::string& dragged) const;

    // The tab ids of the list's tab rows, in list order.
    std::vector<std::string> rowTabIDs() const;

private:
    std::optional<WallDropTarget> targetOf(const Drag& drag) const;
    void apply(const Drag::Subject& subject, const WallDropTarget& target, bool fromPlate);
    void rebuildSoon(bool animated);
    // Recomputes the list; `animated` marks a change of `items` as one to disclose.
    void refresh(bool animated);
    void selectionChanged();
    void tabsChanged();
    bool selectedIsBlank() const;

    struct Gap {
        std::string id;
        std::optional<WallItem> after;
    };

    std::shared_ptr<BrowserModel> browser_;
    Clock clock_;
    std::chrono::steady_clock::time_point hoverSuppressedUntil_{};
    std::vector<Gap> gaps_;
    bool pointerInList_ = false;
    bool lastSelectedBlank_ = false;
    bool pendingAnimated_ = false;
    OwnedTimer soon_;
    OwnedTimer release_;
    Subscriptions observations_;
};

}  // namespace vesk
