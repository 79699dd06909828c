#pragma once
// A pinned tab on the wall: its favicon on a tile; selects on press, drags past the threshold,
// opens the row menu. Its unselected look (glass on the plate, a wash on the bare wall) and its
// label look cross-fade with the selection mark's animation; a press scales it to 0.96, and it
// comes and goes with opacity and a scale from 0.8 that its wall lays out. Its corner shows an
// unread dot or an audio glyph; button 2 closes the tab.

#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <sigc++/connection.h>

#include "core/base/lifetime.h"
#include "core/browser/browser_tab.h"
#include "core/wallscreen/wall_model.h"
#include "ui/design/children.h"
#include "ui/design/fade.h"
#include "ui/design/favicon.h"
#include "ui/design/frame_tick.h"
#include "ui/design/live_view.h"

namespace vesk {

class PaintingPlate;

class PinTile : public Gtk::Box {
public:
    PinTile(TabPointer tab, WallModel& wall, Gtk::Widget& wallSpace);

    const TabPointer& tab() const { return tab_; }
    // The plate it stands on, or none on the bare wall.
    void setPlate(PaintingPlate* plate, double radius);
    PaintingPlate* plate() const { return plate_; }
    // Comes in (a spring of response 0.28 and damping 0.8) or goes (the dismissing curve); a plain
    // fade with reduced motion; at once when not animated.
    void present(bool shown, bool animated);
    double presence() const;
    bool presenceMoving() const;
    // The size it is drawn at: from 0.8 while coming in, 0.96 while pressed.
    double scale() const;
    bool pressed() const { return press_.target() == 1; }
    // The corner mark: the unread dot of an unselected tab, else the audio glyph while it plays.
    bool showsUnread() const;
    bool showsAudio() const;
    // Whether the spinner stands for the favicon: loading a requested address.
    bool spinning() const;
    // Where its wall last placed it.
    Rect lastFrame;

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    void release();
    void hover(bool on);
    void setPressed(bool pressed);
    void refresh();
    void showLevel();

    TabPointer tab_;
    WallModel& wall_;
    Gtk::Widget& wallSpace_;
    VeskFade selected_, hover_, press_, presence_{1};
    FrameTick tick_, hoverTick_, pressTick_;
    PaintingPlate* plate_ = nullptr;
    double radius_ = 8;
    // The favicon on the wall's look and on the label's, each in its slot.
    FaviconView icon_, iconOnLabel_;
    LoadingSlot loading_, loadingOnLabel_;
    Gtk::Image* audio_ = nullptr;
    double startX_ = 0, startY_ = 0;
    bool dragging_ = false;
    Subscriptions links_;
    children::Teardown teardown_{*this, [this] { release(); }};
};

}  // namespace vesk
