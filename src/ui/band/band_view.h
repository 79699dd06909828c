#pragma once
// The band: a window's tabs in a 44-point strip across the top of the window, for the horizontal
// tab layout. Left to right: room for the window controls, back, forward and reload of the selected
// tab, the pins, tabs and group chips in a row whose tabs give way down to their least width and
// which then scrolls sideways between two arrows (keeping a newly selected tab in view by the least
// distance), a new-tab button, and the composer button with the Projects and
// History destinations (a private-window label in private windows). A second click on the selected
// tab, or Ctrl+L, turns it into the address field. One accessibility container, "Tabs"; it moves
// the window as a title bar would.

#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/windowhandle.h>
#include <sigc++/connection.h>

#include "core/base/lifetime.h"
#include "core/wallscreen/wall_model.h"
#include "ui/design/children.h"
#include "ui/design/frame_tick.h"
#include "ui/rail/tab_menus.h"

namespace vesk {

class AgentHub;
class AtWorkModel;
class BandTab;
class TaskSeals;

class BandView : public Gtk::WindowHandle {
public:
    static constexpr double kAddressWidth = 480;
    // The band's line keeps these from its ends; window controls sit in the rooms within.
    static constexpr double kStartInset = 12, kEndInset = 10;
    // The least start room, as for three 12-point controls 20 points apart.
    static constexpr double kLeastLeadingRoom = 64;

    BandView(WallModel& wall, TabMenus menus);

    std::function<void()> summonComposer;
    // Makes the address field a band tab turns into; none: the tab stays a tab.
    std::function<Gtk::Widget*(const TabPointer& tab)> addressField;

    // Room kept at each end for the window controls there; 0 keeps none.
    void setRooms(double leading, double trailing);
    void setSurface(BrowserSurface surface);
    // Shows the seals of the tasks at work before the destinations (normal windows).
    // `alive` expires with the workspace that owns the tray and hub.
    void setTray(AtWorkModel& tray, AgentHub& hub, Lifetime::Watch alive);
    TaskSeals* seals() const { return seals_; }

    // For tests.
    std::vector<Gtk::Widget*> rowItems() const;
    BandTab* tabView(const std::string& tabID) const;
    Gtk::ScrolledWindow& scroller() { return *scroller_; }
    Gtk::Button* scrollBackArrow() const { return scrollBack_; }
    Gtk::Button* scrollOnArrow() const { return scrollOn_; }
    Gtk::Button* backButton() const { return back_; }
    Gtk::Button* forwardButton() const { return forward_; }
    Gtk::Button* reloadButton() const { return reload_; }
    Gtk::Button* projectsButton() const { return projects_; }
    Gtk::Button* historyButton() const { return history_; }
    Gtk::Widget* privateLabel() const { return privateLabel_; }

private:
    void buildNavigation();
    void buildTabRow();
    Gtk::Button* scrollArrow(const std::string& symbol, const std::string& label, int direction);
    void refreshArrows();
    void buildPrivateLabel();
    void buildDestinations();
    void observeWall();
    void rebuildSoon();
    void rebuild();
    void followActive();
    void refreshNavigation();
    void keepSelectionInView();
    void scrollToShow(Gtk::Widget& view);
    void release();

    WallModel& wall_;
    TabMenus menus_;
    Gtk::Box* line_ = nullptr;
    Gtk::Box* room_ = nullptr;
    Gtk::Box* endRoom_ = nullptr;
    Gtk::Button* back_ = nullptr;
    Gtk::Button* forward_ = nullptr;
    Gtk::Button* reload_ = nullptr;
    Gtk::Box* navigation_ = nullptr;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    Gtk::Box* row_ = nullptr;
    Gtk::Button* scrollBack_ = nullptr;
    Gtk::Button* scrollOn_ = nullptr;
    Gtk::Button* composer_ = nullptr;
    TaskSeals* seals_ = nullptr;
    Gtk::Button* projects_ = nullptr;
    Gtk::Button* history_ = nullptr;
    Gtk::Widget* privateLabel_ = nullptr;
    TabPointer active_;
    Subscriptions links_, activeLinks_, pinLinks_, arrowsIdle_;
    sigc::connection rebuildIdle_;
    FrameTick scrollTick_;
    int scrollFrames_ = 0;
    Lifetime life_;
    children::Teardown teardown_{*this, [this] { release(); }};
};

// One tab of the band: favicon, title and (on hover or when selected) a close button, 120 to 220
// points wide; or, while editing, the window's address field 480 points wide.
class BandTab : public Gtk::Box {
public:
    static constexpr int kMinimumWidth = 120;

    BandTab(TabPointer tab, WallModel& wall, std::optional<std::string> groupID, std::optional<SealPigment> groupColor,
            const TabMenus& menus, const std::function<Gtk::Widget*(const TabPointer&)>& addressField);

    const TabPointer& tab() const { return tab_; }
    bool editing() const { return editing_; }
    void setEditing(bool editing, bool focus);
    Gtk::Widget* field() const { return field_; }
    bool showsClose() const;
    // The group bar under the tab follows a move into or out of a group.
    void setGroup(std::optional<std::string> groupID, std::optional<SealPigment> groupColor);

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    void buildClose();
    void installPointerInputs();
    void refresh();
    void release();

    TabPointer tab_;
    WallModel& wall_;
    std::optional<std::string> groupID_;
    std::optional<SealPigment> groupColor_;
    const TabMenus& menus_;
    const std::function<Gtk::Widget*(const TabPointer&)>& addressField_;
    Gtk::Box* part_ = nullptr;
    Gtk::Widget* close_ = nullptr;
    Gtk::Widget* field_ = nullptr;
    bool hovering_ = false, editing_ = false, pressing_ = false, selectedAtPress_ = false, moved_ = false;
    bool selectionStale_ = false;  // the selection changed while the band was hidden
    Subscriptions links_;
    Subscriptions editIdle_;
    children::Teardown teardown_{*this, [this] { release(); }};
};

}  // namespace vesk
