#pragma once
// What a group card stacks inside itself: one row per tab, a child indented under its opener and
// joined to it by a drawn elbow, and the strip that links the card to an agent task; the labels
// and hover fills that animate while a card is kept across changes.

#include <functional>
#include <memory>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/snapshot.h>
#include <gtkmm/stack.h>
#include <sigc++/connection.h>

#include "core/base/lifetime.h"
#include "core/base/timer.h"
#include "core/browser/browser_model.h"
#include "core/startpagescreen/start_cards.h"
#include "ui/design/fade.h"
#include "ui/design/frame_tick.h"
#include "ui/design/vesk_color.h"
#include "ui/wall/tab_title.h"

namespace vesk {

class FaviconView;
class Preferences;

namespace start_rows {
// Plain text (never markup, never mnemonics) cut at its end, with the given style classes; over
// up to `lines` lines when more than one.
Gtk::Label* plain(const std::string& text, std::initializer_list<const char*> classes, int lines = 1);
// One device pixel of the line colour across, whatever the display's scale.
Gtk::Widget* hairline();
// A card's quiet text button.
Gtk::Button* action(const std::string& title, std::function<void()> act);
// Pushes what follows to the card's bottom.
Gtk::Widget* spacer();
// "Set up agents", leading to the agents' settings; it leaves the focus where it was when clicked.
Gtk::Widget* setUpAgents(Preferences& preferences);
}  // namespace start_rows

// Plain text whose new value cross-fades over the old one; at once when not animated.
class SwapLabel : public Gtk::Stack {
public:
    // `style` sets up each of the two labels the same way.
    explicit SwapLabel(const std::function<void(Gtk::Label&)>& style);

    void setText(const std::string& text, bool animated);
    void setLines(int lines);
    std::string text() const { return labels_[shown_].get_text(); }
    // The cross-fade has ended.
    bool settled() const { return !get_transition_running(); }

private:
    void readOnlyShown();

    Gtk::Label labels_[2];
    int shown_ = 0;
};

// A rounded fill behind a row while the pointer is over it: it eases in on entering and, more
// slowly, out on leaving; at once under reduced motion. The row paints it first in its snapshot.
class RowHover {
public:
    RowHover(Gtk::Widget& row, std::function<void(bool hovering)> changed = {});
    ~RowHover();
    RowHover(const RowHover&) = delete;
    RowHover& operator=(const RowHover&) = delete;

    void set(bool hovering);
    bool hovering() const { return fade_.target() == 1; }
    double level() const;
    bool moving() const { return fade_.moving(VeskFade::now()); }
    void paint(const Glib::RefPtr<Gtk::Snapshot>& snapshot, VeskColor::Token fill) const;

private:
    Gtk::Widget& row_;
    std::function<void(bool)> changed_;
    VeskFade fade_;
    FrameTick tick_;
};

class StartTabRowView : public Gtk::Box {
public:
    StartTabRowView(TabPointer tab, int depth, bool afterKid, std::shared_ptr<BrowserModel> browser);
    ~StartTabRowView() override;

    // Where the elbow's line starts, above the row's top: under the parent's icon, or from the
    // child row above so that siblings share one line.
    static double elbowTop(bool afterKid) { return afterKid ? -14 : -6; }
    int depth() const { return depth_; }
    bool afterKid() const { return afterKid_; }
    const TabPointer& tab() const { return tab_; }
    const TabTitle& title() const { return title_; }
    const RowHover& hover() const { return hover_; }

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    void update();
    void setHovering(bool hovering);

    TabPointer tab_;
    std::weak_ptr<BrowserModel> browser_;
    int depth_ = 0;
    bool afterKid_ = false;
    TabTitle title_;  // fades out at its end when too long
    Gtk::Label domain_;
    Gtk::Button close_;
    RowHover hover_{*this, [this](bool hovering) { setHovering(hovering); }};
    Subscriptions connections_;
};

// One recently closed page: its icon, title and age; a click reopens it.
class ClosedRowView : public Gtk::Button {
public:
    ClosedRowView(const ClosedTabSummary& closed, SiteIconPointer icon, std::function<void()> reopen);
    const std::string& id() const { return id_; }
    void setAge(const std::string& age);
    const RowHover& hover() const { return hover_; }

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    std::string id_;
    Gtk::Label* age_ = nullptr;
    RowHover hover_{*this};
};

// A site icon on a small sunken plate, as a button: an open tab's, or a folded one's.
class FaviconPlate : public Gtk::Button {
public:
    FaviconPlate(SiteIconPointer icon, const std::string& pageURL, const std::string& help, std::function<void()> action);
    // An open tab's plate follows its icon and title.
    FaviconPlate(TabPointer tab, std::function<void()> action);
    ~FaviconPlate() override;

private:
    FaviconView* view_ = nullptr;
    Subscriptions connections_;
};

// A card's rows; draws the elbows that join child rows to the rows above.
class StartRowsColumn : public Gtk::Box {
public:
    StartRowsColumn() : Gtk::Box(Gtk::Orientation::VERTICAL, 0) {}

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
};

class StartTaskLinkStrip : public Gtk::Button {
public:
    StartTaskLinkStrip(StartTaskLink link, std::function<void()> open);

private:
    void updateStatus();

    StartTaskLink link_;
    Gtk::Box status_{Gtk::Orientation::HORIZONTAL, 0};
    OwnedTimer tick_;
};

}  // namespace vesk
