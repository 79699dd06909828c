#pragma once
// The header of a manual tab group: chevron, colour bar, name (renamed in place), and while
// folded three favicons and the count. A click folds or unfolds, 4 points of travel drag the
// group, Return or a double click on the name renames, button 3 opens the group menu. A long name
// fades out at its end.

#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/widget.h>

#include "core/base/lifetime.h"
#include "core/base/timer.h"
#include "core/wallscreen/wall_model.h"
#include "ui/design/children.h"
#include "ui/design/fade.h"
#include "ui/design/fixed_size.h"
#include "ui/design/frame_tick.h"
#include "ui/wall/tab_title.h"

namespace vesk {

// The fold's chevron in a 12-point square: pointing right while folded, turned a quarter down
// about its centre while open, turning with the disclosure spring.
class GroupChevron : public FixedSize {
public:
    GroupChevron();
    ~GroupChevron() override;

    void turn(bool open, bool animated);
    // 0 pointing right, 1 pointing down.
    double level() const { return turn_.level(VeskFade::now()); }

protected:
    int length(Gtk::Orientation orientation) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    Gtk::Image image_;
    VeskFade turn_;
    FrameTick tick_;
};

class GroupHeaderView : public Gtk::Widget {
public:
    GroupHeaderView(ManualTabGroup group, WallModel& wall, Gtk::Widget& wallSpace, bool lifted = false);

    void setGroup(const ManualTabGroup& group);
    void setDropHighlight(bool highlight);
    bool renaming() const { return wall_.renamingGroupID.get() == group_.id; }
    bool hovered() const { return has_css_class("hovering"); }
    const GroupChevron& chevron() const { return chevron_; }
    Gtk::Entry& field() { return field_; }
    const Gtk::Label& count() const { return count_; }
    // The favicons shown while folded.
    int glimpseCount() const;

    // "name · 5 tabs"
    static std::string help(const ManualTabGroup& group);

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    void buildRow();
    void installDrag();
    void installInputs();
    void installRenameField();
    void release();
    void refresh();
    void followRenaming();
    void commit();
    bool onName(double x) const;
    void clicked();
    void showGlimpse();

    ManualTabGroup group_;
    WallModel& wall_;
    Gtk::Widget& wallSpace_;
    bool lifted_;
    Gtk::Box row_{Gtk::Orientation::HORIZONTAL, 6};
    GroupChevron chevron_;
    Gtk::Box bar_;
    TabTitle name_;
    Gtk::Entry field_;
    Gtk::Box glimpse_{Gtk::Orientation::HORIZONTAL, 3};
    Gtk::Label count_;
    bool wasRenaming_ = false;
    bool dragging_ = false;
    double startX_ = 0, startY_ = 0;
    Subscriptions observations_;
    Subscriptions focusLater_;
    OwnedTimer foldLater_;
    Subscriptions glimpseLinks_;
    Subscriptions glimpseLater_;
    Lifetime life_;
    children::Teardown teardown_{*this, [this] { release(); }};
};

}  // namespace vesk
