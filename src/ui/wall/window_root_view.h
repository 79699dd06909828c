#pragma once
// The root content of a browser window: computes the window's layout from its size and chrome on
// every change and stacks the wall (full column), the rail or the band,
// the card slot holding the page, the wall's resize seam, the threads panel slot with its seam,
// the wall drawn over the page in narrow windows, and the window controls at the layout's
// origin. The wall and the overlay wall slide in from the left and the panel from the right as
// they are toggled (at once with animations off). Installs the window's hooks on its window model.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>
#include <gtkmm/windowcontrols.h>
#include <sigc++/signal.h>

#include "core/base/lifetime.h"
#include "core/toasts/toast_center.h"
#include "core/wallscreen/wall_model.h"
#include "core/wallscreen/window_chrome.h"
#include "core/wallscreen/window_layout.h"
#include "ui/design/children.h"
#include "ui/design/fade.h"
#include "ui/design/fixed_size.h"
#include "ui/design/frame_tick.h"
#include "ui/wall/width_seam.h"

namespace vesk {

class AgentHub;
class Fenced;
class AtWorkModel;
class GalleryModel;
class Preferences;
class BandView;
class RailView;
class SendFlightLayer;
class WallGrain;
class WallView;
struct TrayServices;

class WindowRootView : public FixedSize {
public:
    static constexpr const char* kWallWidthKey = "VeskWallWidth";
    static constexpr const char* kPanelWidthKey = "VeskThreadsPanelWidth";
    static constexpr const char* kWallGrainKey = "VeskWallGrain";

    // What outlives a rebuilt root: the window's wall model and chrome.
    struct Models {
        Models(std::shared_ptr<BrowserModel> browser, GalleryModel* gallery, AgentHub* hub);
        std::shared_ptr<BrowserModel> browser;
        WallModel wall;
        WindowChrome chrome;
        std::optional<WindowLayout> layout;
        bool narrow = false;  // of the last layout
        std::optional<std::string> lastStorageError;
    };

    struct Services {
        GalleryModel* gallery = nullptr;
        Preferences* preferences = nullptr;  // Preferences::shared() when none
        ToastCenter* toasts = nullptr;
    };

    WindowRootView(std::shared_ptr<Models> models, Services services);

    // The page area; any widget. The root does not own it.
    void setCard(Gtk::Widget& card);
    Gtk::Widget* card() const { return card_; }
    // Stops following the models and lets go of the card; the root shows nothing afterwards.
    void release();

    const std::optional<WindowLayout>& layout() const { return models_->layout; }
    sigc::signal<void(const WindowLayout&)>& layoutChanged() { return layoutChanged_; }
    // Room the card's top row leaves at its end for the window controls drawn over it.
    double cardTrailingInset() const { return cardTrailingInset_; }
    // Room the threads panel's top row leaves at its end when the window controls sit over it.
    double panelTrailingInset() const { return panelTrailingInset_; }
    WallModel& wall() { return models_->wall; }
    WindowChrome& chrome() { return models_->chrome; }
    WallView& wallView() { return *wallView_; }
    RailView& railView() { return *railView_; }
    BandView& bandView() { return *bandView_; }
    WallView* overlayWall() const { return overlayShown_ ? overlayView_ : nullptr; }
    Gtk::Widget& panelSlot() { return *panel_; }
    WallGrain& grain() { return *grain_; }
    // The composer's layer over the whole window, right above the card; the root keeps it while it lives.
    void setComposerLayer(Gtk::Widget& layer);
    // The workspace's tasks at work, for the seals of the rail and the band.
    // `alive` expires with the workspace that owns the tray and hub.
    void setTray(AtWorkModel& tray, AgentHub& hub, Lifetime::Watch alive);
    // The shared models of a window: the seals; in normal windows also the walls' tray and dock,
    // the send flight's count of tray rows, and the flight drawn over everything.
    void setWorkspace(const TrayServices& shared, sigc::signal<void()>& frontDidChange);
    Gtk::Widget* composerLayer() const { return composerLayer_; }
    SendFlightLayer* flightLayer() const { return flightLayer_; }
    Gtk::Widget& wallSeam() { return *wallSeam_; }
    Gtk::Widget& panelSeam() { return *panelSeam_; }

    // The seams' drags and double clicks.
    void dragWallSeam(double pointerX);
    void endWallSeamDrag();
    void resetWallWidth();
    void dragPanelSeam(double pointerX);
    void endPanelSeamDrag();
    void resetPanelWidth();
    // The window's wall toggle: opens or closes the overlay wall in narrow windows.
    bool toggleWall();

    // The inputs of the layout for a size.
    WindowLayout makeLayout(Size size) const;

    // How far the wall, the threads panel and the overlay wall are shown, 0 to 1.
    struct Presence {
        double wall = 0, panel = 0, overlay = 0;
    };
    Presence presence() const;

    // Tab and Shift+Tab go round the regions in order; past the last, the window starts again
    // at the first. Other moves are the toolkit's.
    bool moveFocus(Gtk::DirectionType direction);

protected:
    int length(Gtk::Orientation orientation) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    // Lays the root out again, with the window's box and overlay around it: queued for its own
    // allocation only, the toolkit passes through them without allocating them, and a resize its
    // content queues while being placed (the start page's margins, the wall's new rows) leaves
    // them marked unallocated with no frame to take it up, so the window stays blank.
    void relayout();
    // The regions Tab goes round, as shown now: the wall (full, rail, overlay or band), the card
    // with its strip and page, the composer's note, the threads panel.
    std::vector<Gtk::Widget*> focusRegions() const;
    void followGrain();
    void connect();
    void followStorageErrors();
    void followFullScreen();
    void followPointerInFullScreen(Gtk::Window& window);
    void stopFollowingPointer();
    WidthSeam* makeSeam(WidthSeam::Width width, WidthSeam::Changed changed);
    // Fades a layer towards shown or hidden: animated when the user's toggle moved it (`toggled`),
    // at once when the window's size did or animations are off.
    void present(VeskFade& fade, bool shown, bool toggled, const VeskAnimation& show, const VeskAnimation& hide);
    // Places a layer `level` of the way in, sliding by `slide` points (negative: from the left).
    void placeSliding(Gtk::Widget& layer, const Rect& frame, double level, double slide);
    // The steps of one allocation, in order.
    void closeOverlayWallWhenWidened(const WindowLayout& layout);
    void setTrailingInsets(const WindowLayout& layout, bool panelShown, double endWidth);
    void placeWalls(const WindowLayout& layout, const Rect& window, double endWidth);
    void placeCard(const WindowLayout& layout, double height);
    void placePanel(const WindowLayout& layout, bool panelShown);
    void placeOverlayWall(const WindowLayout& layout, double height);
    void placeWindowControls(const WindowLayout& layout, double width, bool panelShown, double endWidth);
    void placeControlsOnPlate(const WindowLayout& layout);
    // Where the window controls at the end stand: the panel's end beside the card, else the card's.
    static double controlsRight(const WindowLayout& layout, bool panelShown);

    std::shared_ptr<Models> models_;
    Services services_;
    Preferences& preferences_;
    // Each wall stands in a fence framed to its width and the window's height.
    WallView* wallView_ = nullptr;
    Fenced* wallFence_ = nullptr;
    WallGrain* grain_ = nullptr;
    WallView* overlayView_ = nullptr;
    Fenced* overlayFence_ = nullptr;
    bool overlayShown_ = false;
    VeskFade wallFade_, panelFade_, overlayFade_;
    FrameTick fadeTick_;
    // Inputs last laid out, to tell a toggle from a resize; frames of layers still fading out.
    std::optional<bool> lastWallVisible_, lastThreadsOpen_, lastOverlayWall_;
    double lastWallWidth_ = 0, lastOverlayWidth_ = 0;
    Rect lastPanel_;
    RailView* railView_ = nullptr;
    BandView* bandView_ = nullptr;
    Gtk::Box* cardFrame_ = nullptr;
    Gtk::Widget* card_ = nullptr;
    Gtk::Box* panel_ = nullptr;
    WidthSeam* wallSeam_ = nullptr;
    WidthSeam* panelSeam_ = nullptr;
    Gtk::Widget* composerLayer_ = nullptr;
    SendFlightLayer* flightLayer_ = nullptr;  // the topmost child
    Gtk::WindowControls* startControls_ = nullptr;
    Gtk::WindowControls* endControls_ = nullptr;
    bool toggleHandlerInstalled_ = false;
    sigc::signal<void(const WindowLayout&)> layoutChanged_;
    double cardTrailingInset_ = 0, panelTrailingInset_ = 0;
    Subscriptions links_;
    Subscriptions flightLinks_;  // the send flight's window geometry
    Subscriptions fullScreenLink_, activeLink_;
    Gtk::Window* pointerWindow_ = nullptr;
    Subscriptions pointerLink_;
    std::optional<Point> lastPointer_;
    Lifetime life_;
    children::Teardown teardown_{*this, [this] { release(); }};
};

}  // namespace vesk
