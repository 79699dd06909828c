#pragma once
// The wall column of a window in the vertical tab layout: the painting plate with its pinned tabs
// and the hide button, the launcher or the private-window label, the tab list, the at-work tray
// and the dock (normal windows) and the lifted copy of a dragged row, each at the rectangles of
// the window's layout. Its coordinates are the wall's, in which rows report the pointer and the
// plate, launcher and list report their frames. When the pointer rests on the painting (off its
// window controls and pins) the museum label of today's painting shows under it; a click on the
// label opens the painting's page.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/widget.h>

#include "core/base/lifetime.h"
#include "core/base/timer.h"
#include "core/profiles/profile_folders.h"
#include "core/wallscreen/wall_model.h"
#include "core/wallscreen/window_layout.h"
#include "ui/design/children.h"
#include "ui/design/fade.h"
#include "ui/design/fixed_size.h"
#include "ui/design/frame_tick.h"

namespace vesk {

class AgentHub;
class AtWorkModel;
class AtWorkTray;
class DropSlotTile;
class GalleryModel;
class GalleryMenuItems;
class OverflowTile;
class PaintingPlate;
class PinTile;
class TabListView;
class WallDock;
struct TrayServices;

// Which dropped addresses the launcher keeps: files, and "http" or "https" exactly.
namespace launcher_drops {
std::vector<std::string> links(const std::vector<std::string>& uris);
// "text/uri-list" content: one address a line, comments and blank lines skipped.
std::vector<std::string> parseURIList(const std::string& text);
// Dropped text as UTF-8 (bytes that are not become U+FFFD); none when empty.
std::optional<std::string> text(const std::string& bytes);
}  // namespace launcher_drops

class Launcher : public Gtk::Button {
public:
    using Dropped = std::function<void(const std::vector<std::string>& links, const std::optional<std::string>& text)>;

    Launcher();
    // The label that fits: full text with the hint, full text, short text.
    void setActive(bool fromWall);
    void setDropped(Dropped dropped) { dropped_ = std::move(dropped); }
    const Gtk::Label& text() const { return text_; }
    bool hintShown() const;

    // Chooses the label for the launcher's width.
    void fit(int width);

private:
    void relabel(int width);
    void receive(const Glib::RefPtr<Gdk::Drop>& drop);

    Gtk::Label text_;
    Gtk::Label* hint_ = nullptr;
    bool wallTarget_ = false;
    bool outsideTarget_ = false;
    int width_ = 0;
    int hintNatural_ = 0;
    Dropped dropped_;
};

class WallView : public FixedSize {
public:
    WallView(WallModel& wall, GalleryModel* gallery);

    // How much larger a dragged tab's floating row is drawn.
    static constexpr double liftedScale = 1.02;

    void setLayout(const WindowLayout& layout);
    // The launcher of a normal window; a private window shows its label there instead.
    Launcher* launcher() { return launcher_; }
    Gtk::Widget* privateLabel() { return privateLabel_; }
    // Whose profile the window browses in, shown in the wall's header of every wall made after:
    // set once the application knows it, none where only the default profile exists.
    static void markProfile(std::optional<ProfileMark> mark);
    Gtk::Widget* profileMark() { return profileMark_; }
    TabListView& list() { return *list_; }
    Gtk::Widget* floatingRow() const { return floating_; }
    std::function<void()> summonComposer;

    // The at-work tray and the dock at the wall's foot, in normal windows.
    void setWorkspace(const TrayServices& shared);
    AtWorkTray* tray() const { return tray_; }
    WallDock* dock() const { return dock_; }
    // The tray's height as drawn now (it follows the number of rows with an animation).
    double trayHeight() const;

    // Shows the painting's label at once, or hides it 0.15 s later unless the pointer is on it.
    void setLabel(bool shown);
    bool labelShown() const { return labelShown_; }
    Gtk::Button* paintingLabel() { return paintingLabel_; }
    PaintingPlate* plate() const { return plate_; }
    OverflowTile* overflowTile() const { return overflow_; }
    // The tiles of the pins on show and of those fading out.
    std::vector<PinTile*> pinTiles() const;
    const std::vector<PinTile*>& leavingPinTiles() const { return leavingPins_; }
    DropSlotTile* dropSlotTile() const { return dropSlot_; }

protected:
    int length(Gtk::Orientation orientation) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    void release();
    void followDrag();
    void placeFloatingRow(double wallWidth);
    void rebuildPins();
    void placePins(const WindowLayout& layout);
    void placePin(PinTile& tile, const Rect& frame);
    void animatePins();
    void makePaintingLabel();
    void makeProfileMark(const ProfileMark& mark);
    void fadeLabel(bool shown);
    void followTray();

    WallModel& wall_;
    GalleryModel* gallery_;
    std::optional<WindowLayout> layout_;
    Gtk::Widget* top_ = nullptr;  // holds the plate, or the top while the painting is hidden
    PaintingPlate* plate_ = nullptr;
    OverflowTile* overflow_ = nullptr;
    DropSlotTile* dropSlot_ = nullptr;
    Gtk::Button* hide_ = nullptr;
    std::vector<PinTile*> pinTiles_;  // by pin; none where a pin's tab is gone
    std::vector<PinTile*> leavingPins_;  // unpinned, fading out where they stood
    FrameTick pinTick_;
    bool pinsBuilt_ = false;
    Launcher* launcher_ = nullptr;
    Gtk::Widget* privateLabel_ = nullptr;
    Gtk::Widget* profileMark_ = nullptr;
    TabListView* list_ = nullptr;
    Gtk::Widget* floating_ = nullptr;
    std::optional<WallModel::Drag::Subject> floatingSubject_;
    std::unique_ptr<GalleryMenuItems> galleryMenu_;
    Gtk::Button* paintingLabel_ = nullptr;
    Gtk::Label* labelTitle_ = nullptr;
    Gtk::Label* labelCredit_ = nullptr;
    Gtk::Label* labelProblem_ = nullptr;  // why the plate shows no painting
    bool labelShown_ = false, labelHovered_ = false, onPlate_ = false;
    VeskFade labelFade_;
    FrameTick labelTick_;
    OwnedTimer labelHide_;
    AtWorkTray* tray_ = nullptr;
    AtWorkModel* trayModel_ = nullptr;
    WallDock* dock_ = nullptr;
    VeskFade trayHeight_, trayShown_;
    FrameTick trayTick_;
    Lifetime::Watch trayAlive_;
    Subscriptions links_;
    Lifetime life_;
    children::Teardown teardown_{*this, [this] { release(); }};
};

}  // namespace vesk
