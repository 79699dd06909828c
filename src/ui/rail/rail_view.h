#pragma once
// The rail: the wall folded to a 72-point column of tiles for windows too narrow for the wall.
// Top to bottom: a crop of the painting of the day, the composer tile (a compact private label in
// private windows), a new-tab tile, the pinned tabs, a divider and the tabs as favicon tiles with a
// tile per manual group, then the Projects and History tiles. A 250 ms rest on its right edge
// asks for the wall over the page. One accessibility container, "Tabs".

#include <functional>
#include <memory>
#include <vector>

#include <giomm/menu.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/widget.h>
#include <sigc++/connection.h>

#include "core/base/lifetime.h"
#include "core/base/timer.h"
#include "core/wallscreen/wall_model.h"
#include "ui/design/children.h"
#include "ui/design/fixed_size.h"
#include "ui/rail/tab_menus.h"

namespace vesk {

class AgentHub;
class AtWorkModel;
class GalleryMenuItems;
class TaskSeals;
class GalleryModel;
class PaintingCrop;

class RailView : public FixedSize {
public:
    static constexpr int kPeekRestMs = 250;
    static constexpr double kPeekStripWidth = 10;

    RailView(WallModel& wall, GalleryModel* gallery, TabMenus menus);

    std::function<void()> summonComposer;
    // Called with true when the pointer rested on the right edge.
    std::function<void(bool)> peek;

    void setSurface(BrowserSurface surface);
    // Shows the seals of the tasks at work above the destinations (normal windows).
    // `alive` expires with the workspace that owns the tray and hub.
    void setTray(AtWorkModel& tray, AgentHub& hub, Lifetime::Watch alive);
    TaskSeals* seals() const { return seals_; }

    // The tiles of the tab column, in order (pins, then items), for tests.
    std::vector<Gtk::Widget*> columnTiles() const;
    Gtk::Widget* divider() const { return divider_; }
    Gtk::Widget& peekStrip() { return *peekStrip_; }
    Gtk::Button* projectsTile() const { return projects_; }
    Gtk::Button* historyTile() const { return history_; }
    Gtk::Button* composerTile() const { return composer_; }
    Gtk::Widget* privateLabel() const { return privateLabel_; }
    Gtk::Widget* paintingTile() const { return painting_; }
    // The pointer over the peek strip (true) or off it: restarts or cancels the rest.
    void restOnEdge(bool entered);
    bool peekPending() const { return restTimer_.isPending(); }

protected:
    int length(Gtk::Orientation orientation) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    void makePainting();
    void rebuildSoon();
    void rebuild();
    void showPainting();
    void release();

    WallModel& wall_;
    GalleryModel* gallery_;
    TabMenus menus_;
    Gtk::Box* stack_ = nullptr;
    Gtk::Widget* painting_ = nullptr;
    PaintingCrop* crop_ = nullptr;
    Gtk::Button* composer_ = nullptr;
    Gtk::Widget* privateLabel_ = nullptr;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    Gtk::Box* column_ = nullptr;
    Gtk::Widget* divider_ = nullptr;
    TaskSeals* seals_ = nullptr;
    Gtk::Button* projects_ = nullptr;
    Gtk::Button* history_ = nullptr;
    Gtk::Widget* peekStrip_ = nullptr;
    std::unique_ptr<GalleryMenuItems> galleryMenu_;
    OwnedTimer restTimer_;
    sigc::connection rebuildIdle_;
    Subscriptions links_;
    Lifetime life_;
    children::Teardown teardown_{*this, [this] { release(); }};
};

}  // namespace vesk
