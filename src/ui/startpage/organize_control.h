#pragma once
// The tabs header's "Organize tabs" button with a caption of how grouping stands: working (with
// Stop), failed (with Try again) or when the tabs were last organized. A regroup asked for here
// ends in a toast that can undo it. Absent while no agent is available.

#include <functional>
#include <memory>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <sigc++/connection.h>

#include "core/base/dates.h"
#include "core/base/lifetime.h"
#include "core/grouping/tab_grouping_coordinator.h"

namespace vesk {

class BrowserModel;
class StartPageModel;
class ToastCenter;

class OrganizeControl : public Gtk::Box {
public:
    OrganizeControl(TabGroupingCoordinator& groups, StartPageModel& model, std::shared_ptr<BrowserModel> browser,
                    ToastCenter* toasts, bool trailing, std::function<Date()> now);
    ~OrganizeControl() override;

    // Redraws the caption's time; the page calls it once a minute.
    void refresh();
    void setTrailing(bool trailing);
    void organize();
    bool requested() const { return requested_; }
    Gtk::Button* button() { return button_; }
    Gtk::Box& caption() { return caption_; }

private:
    void rebuild();
    void rebuildCaption();
    void activityChanged();
    void tryAgain();

    TabGroupingCoordinator& groups_;
    StartPageModel& model_;
    std::weak_ptr<BrowserModel> browser_;
    ToastCenter* toasts_;
    std::function<Date()> now_;
    bool requested_ = false;
    TabGroupingCoordinator::Activity shownActivity_;
    Gtk::Button* button_ = nullptr;
    Gtk::Box* glyph_ = nullptr;
    Gtk::Box caption_{Gtk::Orientation::HORIZONTAL, 6};
    Subscriptions connections_;
    Lifetime life_;
};

}  // namespace vesk
