#pragma once
// One tab as a row of the wall: favicon (spinning while it loads), cleaned title and a trailing
// close cross or audio glyph. A press selects at once (Ctrl and Shift pick), 4 points of travel
// drag it, the cross closes it in place on release, the middle button closes it, button 3, the
// Menu key and Shift+F10 open its menu, Return and Space select it. Read as a tab named by its
// title, described by its state sentence. Every piece has a wall look and a selection-label look,
// cross-faded with the window's selection animation so the ink turns as the label glides in.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/widget.h>
#include <sigc++/connection.h>

#include "core/base/lifetime.h"
#include "core/wallscreen/wall_model.h"
#include "ui/design/children.h"
#include "ui/design/fade.h"
#include "ui/design/favicon.h"
#include "ui/design/fixed_size.h"
#include "ui/design/frame_tick.h"
#include "ui/design/live_view.h"
#include "ui/design/seal_view.h"
#include "ui/wall/tab_title.h"

namespace vesk {

class TabRowView : public FixedSize {
public:
    enum class Press { idle, selecting, closing, muting, dragging };

    // `wallSpace` is the widget whose coordinates the wall model uses.
    TabRowView(TabPointer tab, WallModel& wall, std::optional<std::string> groupID, Gtk::Widget& wallSpace);

    const TabPointer& tab() const { return tab_; }
    void setPicked(bool picked);
    void setDropHighlight(bool highlight);
    void setGroup(std::optional<std::string> groupID) { groupID_ = std::move(groupID); }
    // The floating copy under the pointer during a drag: raised on its own fill.
    void setLifted(bool lifted);
    bool hovered() const { return hovering_; }
    // The hover wash's level now, 0 to 1.
    double hoverLevel() const { return hover_.level(VeskFade::now()); }
    bool spinning() const { return loading_.spinning(); }
    // How far the pieces have turned to the label's look, 0 to 1.
    double selectedLevel() const { return selected_.level(VeskFade::now()); }
    const TabTitle& title() const { return title_; }

    // Which part of the row a press at `x` (row coordinates) means.
    Press slotAt(double x) const;
    bool showsClose() const;
    // Whether the row's context menu is open: its help tag stays away meanwhile.
    bool menuShows();
    bool hasAudio() const;


protected:
    void size_allocate_vfunc(int width, int height, int baseline) override;
    int length(Gtk::Orientation orientation) const override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    void release();
    void refresh();
    void makeAgentBadges();
    void setHovering(bool hovering);
    // Keeps frames coming while a fade moves.
    void follow();
    double shareOf(const Gtk::Widget& child, double selected) const;
    void onDragBegin(double x, RowModifiers modifiers);
    void onDragUpdate(double dx, double dy);
    void onDragEnd(double dx, double dy);
    Point inWall(double x, double y);

    TabPointer tab_;
    WallModel& wall_;
    std::optional<std::string> groupID_;
    Gtk::Widget& wallSpace_;
    FaviconView favicon_;
    LoadingSlot loading_;
    FaviconView faviconOnLabel_;
    LoadingSlot loadingOnLabel_;
    // The seal of the agent driving the tab, over the favicon's corner, in both looks.
    std::unique_ptr<Seal> badge_;
    std::unique_ptr<Seal> badgeOnLabel_;
    Gtk::Image glyph_;  // the blank tab's plus or a stopped page's mark
    Gtk::Image glyphOnLabel_;
    TabTitle title_;
    Gtk::Image audio_;
    Gtk::Image audioOnLabel_;
    Gtk::Image close_;
    Gtk::Image closeOnLabel_;
    bool picked_ = false;
    bool dropHighlight_ = false;
    bool hovering_ = false;
    VeskFade hover_;
    VeskFade selected_;
    FrameTick tick_;
    bool lifted_ = false;
    Press press_ = Press::idle;
    double startX_ = 0, startY_ = 0;
    Subscriptions observations_;
    Lifetime life_;
    children::Teardown teardown_{*this, [this] { release(); }};
};

}  // namespace vesk
