#pragma once
// What a group card stacks inside itself: one row per tab, a child indented under its opener and
// joined to it by a drawn elbow, and the strip that links the card to an agent task.

#include <functional>
#include <memory>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <sigc++/connection.h>

#include "core/base/timer.h"
#include "core/browser/browser_model.h"
#include "core/startpage/start_cards.h"

namespace vesk {

class FaviconView;

class StartTabRowView : public Gtk::Box {
public:
    StartTabRowView(TabPointer tab, int depth, bool afterKid, std::shared_ptr<BrowserModel> browser);
    ~StartTabRowView() override;

    // Where the elbow's line starts, above the row's top: under the parent's icon, or from the
    // child row above so that siblings share one line.
    static double elbowTop(bool afterKid) { return afterKid ? -14 : -6; }
    int depth() const { return depth_; }
    bool afterKid() const { return afterKid_; }

private:
    void update();
    void setHovering(bool hovering);

    TabPointer tab_;
    std::weak_ptr<BrowserModel> browser_;
    int depth_ = 0;
    bool afterKid_ = false;
    Gtk::Label title_;
    Gtk::Label domain_;
    Gtk::Button close_;
    std::vector<sigc::connection> connections_;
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
    std::vector<sigc::connection> connections_;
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
