#include "ui/wall/window_root_view.h"

#include <algorithm>

#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/eventcontrollerscroll.h>
#include <gtkmm/window.h>

#include "core/atwork/tray_rules.h"
#include "core/base/main_loop.h"
#include "core/commands/vesk_command.h"
#include "core/composer/composer_model.h"
#include "core/files/preferences.h"
#include "core/gallery/gallery_model.h"
#include "ui/band/band_view.h"
#include "ui/composer/send_flight_layer.h"
#include "ui/design/accessibility.h"
#include "ui/design/children.h"
#include "ui/design/controls.h"
#include "ui/design/design_system.h"
#include "ui/design/focus_hook.h"
#include "ui/design/layouts.h"
#include "ui/design/metrics.h"
#include "ui/design/wall_grain.h"
#include "ui/plate/painting_plate.h"
#include "ui/rail/rail_view.h"
#include "ui/wall/wall_menus.h"
#include "ui/wall/wall_style.h"
#include "ui/wall/wall_view.h"
#include "ui/wall/width_seam.h"

namespace vesk {

namespace {

constexpr double kControlsHeight = 24;  // the window controls' pointer and focus targets
// The wall and the overlay wall come and go with a quick spring, the panel with its own.
constexpr VeskAnimation kWallToggle{VeskAnimation::Curve::spring, 0, 0.2, 0.85};

}  // namespace

WindowRootView::Models::Models(std::shared_ptr<BrowserModel> browserModel, GalleryModel* gallery, AgentHub* hub)
    : browser(std::move(browserModel)), wall(browser), chrome(*browser, wall, gallery, hub) {}

WindowRootView::WindowRootView(std::shared_ptr<Models> models, Services services)
    : Glib::ObjectBase("VeskWindowRootView"),
      models_(std::move(models)),
      services_(services),
      preferences_(services.preferences ? *services.preferences : Preferences::shared()) {
    wall_style::install();
    focus_hook::install(*this);
    add_css_class("vesk-wall-surface");
    g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_GROUP, nullptr);
    WallModel& wall = models_->wall;
    WindowChrome& chrome = models_->chrome;

    grain_ = Gtk::make_managed<WallGrain>();
    grain_->set_parent(*this);
    followGrain();
    wallView_ = Gtk::make_managed<WallView>(wall, services_.gallery);
    wallFence_ = Gtk::make_managed<Fenced>(*wallView_);
    wallFence_->set_parent(*this);
    TabMenus menus{[&wall](const TabPointer& tab, const std::optional<std::string>& group) {
                       return wall_menus::tabRowMenu(tab, wall, group);
                   },
                   [&wall](const ManualTabGroup& group) { return wall_menus::groupMenu(group, wall); }};
    auto summon = [this] {
        if (wallView_->summonComposer) wallView_->summonComposer();
    };
    railView_ = Gtk::make_managed<RailView>(wall, services_.gallery, menus);
    railView_->set_parent(*this);
    railView_->peek = [&chrome](bool shown) { chrome.overlayWall.set(shown); };
    railView_->summonComposer = summon;
    bandView_ = Gtk::make_managed<BandView>(wall, menus);
    bandView_->set_parent(*this);
    bandView_->summonComposer = summon;
    cardFrame_ = Gtk::make_managed<Gtk::Box>();
    cardFrame_->add_css_class("vesk-card-slot");
    cardFrame_->set_overflow(Gtk::Overflow::HIDDEN);
    cardFrame_->set_parent(*this);
    wallSeam_ = makeSeam({kWallWidthKey, WindowLayout::defaultWallWidth, WindowLayout::snapWallWidth},
                         [this](std::optional<double> kept) {
                             if (kept) models_->browser->setWallWidth(*kept);
                             relayout();
                         });
    panel_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    panel_->add_css_class("vesk-panel-slot");
    panel_->set_overflow(Gtk::Overflow::HIDDEN);
    panel_->set_parent(*this);
    panelSeam_ = makeSeam({kPanelWidthKey, WindowLayout::panelWidth,
                           [this](double x) { return WindowLayout::snapPanelWidth(get_width() - 8 - x); }},
                          [this](std::optional<double>) { relayout(); });

    overlayView_ = Gtk::make_managed<WallView>(wall, services_.gallery);
    overlayView_->add_css_class("vesk-overlay-wall");
    overlayView_->add_css_class("vesk-elevation-e3");
    overlayFence_ = Gtk::make_managed<Fenced>(*overlayView_);
    overlayFence_->set_child_visible(false);  // unmapped, building no rows, until it opens
    overlayFence_->set_parent(*this);
    auto leave = Gtk::EventControllerMotion::create();
    leave->signal_leave().connect([this] {
        if (models_->layout && models_->layout->wall == WindowLayout::Wall::rail) models_->chrome.overlayWall.set(false);
    });
    overlayView_->add_controller(leave);

    startControls_ = Gtk::make_managed<Gtk::WindowControls>(Gtk::PackType::START);
    endControls_ = Gtk::make_managed<Gtk::WindowControls>(Gtk::PackType::END);
    for (auto* controls : {startControls_, endControls_}) {
        controls->add_css_class("vesk-wall-controls");
        controls->set_parent(*this);
    }

    // Scrolling anywhere in the window pauses the rows' hover; Escape ends a drag.
    auto scroll = Gtk::EventControllerScroll::create();
    scroll->set_flags(Gtk::EventControllerScroll::Flags::BOTH_AXES);
    scroll->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    scroll->signal_scroll().connect(
        [this](double, double) {
            models_->wall.noteScroll();
            return false;
        },
        false);
    add_controller(scroll);
    auto keys = Gtk::EventControllerKey::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType) { return key == GDK_KEY_Escape && models_->wall.cancelDragOnEscape(); }, false);
    add_controller(keys);

    insert_action_group(wall_menus::kPrefix, wall_menus::actions(wall));

    for (auto& link : chrome.observe([this] { relayout(); })) links_ += link;
    links_ += chrome.overlayWall.observe([this] { relayout(); });
    links_ += chrome.chromeRevealed.observe([this] { relayout(); });
    links_ += preferences_.changed().connect([this](const std::string& key) {
        if (key == kWallWidthKey || key == kPanelWidthKey) relayout();
        if (key == kWallGrainKey) followGrain();
    });
    if (services_.gallery) {
        for (auto& link : services_.gallery->observe([this] { followGrain(); })) links_ += link;
    }
    links_ += DesignSystem::shared().changed().connect([this] { queue_draw(); });
    signal_realize().connect([this] { followFullScreen(); });
    // Going to the address field shows the bars it stands in.
    links_ += models_->browser->focusAddress.observe([this] {
        if (models_->chrome.fullScreen.get()) models_->chrome.chromeRevealed.set(true);
    });
    connect();
    followStorageErrors();
}

void WindowRootView::release() {
    if (life_.isOver()) return;
    life_.end();
    links_.cut();
    flightLinks_.cut();
    fullScreenLink_.cut();
    activeLink_.cut();
    stopFollowingPointer();
    fadeTick_.stop();
    if (toggleHandlerInstalled_) models_->browser->toggleWallHandler = nullptr;
    toggleHandlerInstalled_ = false;
    // The card may have moved to a newer root and be gone with its window: only a card still in
    // this frame is touched.
    if (cardFrame_) {
        for (Gtk::Widget* child = cardFrame_->get_first_child(); child; child = child->get_next_sibling()) {
            if (child != card_) continue;
            cardFrame_->remove(*child);
            break;
        }
    }
    card_ = nullptr;
    composerLayer_ = nullptr;
    flightLayer_ = nullptr;
    children::unparentAll(*this);
}

WidthSeam* WindowRootView::makeSeam(WidthSeam::Width width, WidthSeam::Changed changed) {
    auto* seam = Gtk::make_managed<WidthSeam>(*this, preferences_, std::move(width), std::move(changed));
    seam->set_parent(*this);
    return seam;
}

void WindowRootView::setCard(Gtk::Widget& card) {
    if (card_ == &card) return;
    if (card_) cardFrame_->remove(*card_);
    card_ = &card;
    if (card.get_parent()) card.unparent();  // still in a root being rebuilt
    card.set_hexpand(true);
    card.set_vexpand(true);
    cardFrame_->append(card);
}

void WindowRootView::setTray(AtWorkModel& tray, AgentHub& hub, Lifetime::Watch alive) {
    railView_->setTray(tray, hub, alive);
    bandView_->setTray(tray, hub, alive);
}

void WindowRootView::setWorkspace(const TrayServices& shared, sigc::signal<void()>& frontDidChange) {
    AtWorkModel& tray = shared.model;
    setTray(tray, shared.hub, shared.alive);
    if (models_->browser->mode() == BrowsingMode::private_) return;
    for (WallView* wall : {wallView_, overlayView_}) wall->setWorkspace(shared);
    SendFlightCenter& flight = shared.composer.flight;
    auto alive = shared.alive;
    flight.trayRows = [alive, &tray] { return alive.isOver() ? 0 : tray.count.rows.get(); };
    flight.trayLeadingRows = [alive, &tray] { return alive.isOver() ? 0 : tray_rules::leadingRows(tray.rows.get()); };
    if (flightLayer_) flightLayer_->unparent();
    ComposerModel& composer = shared.composer;
    std::weak_ptr<BrowserModel> browser = models_->browser;
    // The slips fly in the composer's window: its geometry is the one the flight reads.
    auto writeLayout = [this, &composer, &flight, browser, alive] {
        auto shown = browser.lock();
        if (!alive.isOver() && shown && composer.browser() == shown && models_->layout) flight.layout = models_->layout;
    };
    flightLinks_.cut();
    flightLinks_ += layoutChanged_.connect([writeLayout](const WindowLayout&) { writeLayout(); });
    flightLinks_ += frontDidChange.connect(writeLayout);
    writeLayout();
    flightLayer_ = Gtk::make_managed<SendFlightLayer>(flight, std::nullopt, [&composer, browser, alive] {
        auto shown = browser.lock();
        return shown && !alive.isOver() && composer.browser() == shown;
    });
    flightLayer_->set_parent(*this);  // last: over the panel, the overlay wall and the controls
}

void WindowRootView::setComposerLayer(Gtk::Widget& layer) {
    if (composerLayer_) composerLayer_->unparent();
    composerLayer_ = &layer;
    // Over the card, under the seams, the panel, the overlay wall and the window controls.
    layer.insert_after(*this, *cardFrame_);
    relayout();
}

WindowLayout WindowRootView::makeLayout(Size size) const {
    const WindowChrome& chrome = models_->chrome;
    WindowLayout::Inputs inputs;
    inputs.size = size;
    inputs.tabLayout = chrome.tabLayout.get();
    inputs.wallVisible = chrome.wallVisible.get();
    inputs.paintingHidden = chrome.paintingHidden.get();
    inputs.pinCount = chrome.pinCount.get();
    inputs.threadsPanelOpen = chrome.threadsOpen.get();
    inputs.fullScreen = chrome.fullScreen.get();
    inputs.chromeRevealed = chrome.chromeRevealed.get();
    inputs.wallWidth = wallSeam_->dragged().value_or(chrome.wallWidth.get().value_or(wallSeam_->kept()));
    inputs.threadsPanelWidth =
        chrome.widePanel.get() ? WindowLayout::maxPanelWidth : panelSeam_->dragged().value_or(panelSeam_->kept());
    inputs.plateControls = PlateControls::mirrored;
    return WindowLayout::make(inputs);
}

int WindowRootView::length(Gtk::Orientation) const { return 0; }

void WindowRootView::relayout() { queue_resize(); }

void WindowRootView::size_allocate_vfunc(int width, int height, int) {
    WindowLayout layout = makeLayout({static_cast<double>(width), static_cast<double>(height)});
    bool changed = models_->layout != layout;
    if (changed) models_->layout = layout;
    closeOverlayWallWhenWidened(layout);
    const bool panelShown = layout.panel && models_->chrome.threadsOpen.get();
    // Listeners change what the card holds (its strip's insets): before the card is placed, so
    // it is allocated with them in this pass.
    const double endWidth = layout.trafficLightOrigin ? naturalWidth(*endControls_) : 0;
    setTrailingInsets(layout, panelShown, endWidth);
    if (changed) layoutChanged_.emit(layout);

    const Rect window{0, 0, static_cast<double>(width), static_cast<double>(height)};
    placeAtLeast(*grain_, window);
    placeWalls(layout, window, endWidth);
    placeCard(layout, window.height);
    placePanel(layout, panelShown);
    placeOverlayWall(layout, window.height);
    placeWindowControls(layout, window.width, panelShown, endWidth);
    placeControlsOnPlate(layout);
    if (composerLayer_) {
        if (changed) composerLayer_->queue_allocate();  // the note follows the card within the same frame
        placeAtLeast(*composerLayer_, window);
    }
    if (flightLayer_) placeAtLeast(*flightLayer_, window);
}

void WindowRootView::closeOverlayWallWhenWidened(const WindowLayout& layout) {
    bool widened = models_->narrow && !layout.narrow;
    models_->narrow = layout.narrow;
    if (!widened || !models_->chrome.overlayWall.get()) return;
    main_loop::post([models = std::weak_ptr<Models>(models_)] {
        if (auto alive = models.lock(); alive && alive->layout && !alive->layout->narrow)
            alive->chrome.overlayWall.set(false);
    });
}

double WindowRootView::controlsRight(const WindowLayout& layout, bool panelShown) {
    return layout.panel && panelShown && !layout.panelOverlaysCard ? layout.panel->maxX() : layout.card.maxX();
}

void WindowRootView::setTrailingInsets(const WindowLayout& layout, bool panelShown, double endWidth) {
    const bool lights = layout.trafficLightOrigin.has_value();
    // In the band layout the controls stand in the band, over neither the card nor the panel.
    const bool inBand = layout.wall == WindowLayout::Wall::band;
    const bool overCard = controlsRight(layout, panelShown) == layout.card.maxX();
    cardTrailingInset_ = lights && !inBand && endWidth > 0 && overCard ? endWidth + 20 : 0;
    // Beside the card or over its end, the panel's top right is where the controls stand.
    panelTrailingInset_ = lights && !inBand && endWidth > 0 && panelShown ? endWidth + 20 : 0;
}

void WindowRootView::placeWalls(const WindowLayout& layout, const Rect& window, double endWidth) {
    using Wall = WindowLayout::Wall;
    WindowChrome& chrome = models_->chrome;
    present(wallFade_, layout.wall == Wall::full, lastWallVisible_ && *lastWallVisible_ != chrome.wallVisible.get(),
            kWallToggle, kWallToggle);
    lastWallVisible_ = chrome.wallVisible.get();
    if (layout.wall == Wall::full) {
        wallView_->setLayout(layout);
        lastWallWidth_ = layout.fullWallWidth;
    }
    placeSliding(*wallFence_, {0, 0, lastWallWidth_, window.height}, wallFade_.level(VeskFade::now()), -12);
    railView_->set_child_visible(layout.wall == Wall::rail);
    if (layout.wall == Wall::rail) placeAtLeast(*railView_, {0, 0, WindowLayout::railWidth, window.height});
    bandView_->set_child_visible(layout.wall == Wall::band);
    if (layout.wall == Wall::band) {
        double startWidth = layout.trafficLightOrigin ? naturalWidth(*startControls_) : 0;
        bandView_->setRooms(startWidth > 0 ? std::max(BandView::kLeastLeadingRoom, startWidth) : 0, endWidth);
        placeAtLeast(*bandView_, {0, 0, window.width, WindowLayout::bandHeight});
    }
}

void WindowRootView::placeCard(const WindowLayout& layout, double height) {
    for (Gtk::Widget* slot : {static_cast<Gtk::Widget*>(cardFrame_), static_cast<Gtk::Widget*>(panel_)}) {
        layout.cardRadius == 0 ? slot->add_css_class("full-screen") : slot->remove_css_class("full-screen");
    }
    placeAtLeast(*cardFrame_, layout.card);

    const bool fullWall = layout.wall == WindowLayout::Wall::full;
    wallSeam_->set_child_visible(fullWall);
    if (fullWall) placeAtLeast(*wallSeam_, {layout.wallWidth - 6, 0, 8, height});
}

void WindowRootView::placePanel(const WindowLayout& layout, bool panelShown) {
    WindowChrome& chrome = models_->chrome;
    present(panelFade_, panelShown, lastThreadsOpen_ && *lastThreadsOpen_ != chrome.threadsOpen.get(), VeskMotion::panel,
            VeskMotion::dismiss);
    lastThreadsOpen_ = chrome.threadsOpen.get();
    panelSeam_->set_child_visible(panelShown);
    if (panelShown) {
        // Over the card the panel stands out like any floating sheet; beside it, like the card.
        panel_->add_css_class(layout.panelOverlaysCard ? "vesk-elevation-e3" : "vesk-elevation-card-on-wall");
        panel_->remove_css_class(layout.panelOverlaysCard ? "vesk-elevation-card-on-wall" : "vesk-elevation-e3");
        lastPanel_ = *layout.panel;
        placeAtLeast(*panelSeam_, {layout.panel->x - 6, layout.panel->y, 8, layout.panel->height});
    }
    placeSliding(*panel_, lastPanel_, panelFade_.level(VeskFade::now()), 16);
}

void WindowRootView::placeOverlayWall(const WindowLayout& layout, double height) {
    WindowChrome& chrome = models_->chrome;
    overlayShown_ = layout.wall != WindowLayout::Wall::full && chrome.overlayWall.get();
    present(overlayFade_, overlayShown_, lastOverlayWall_ && *lastOverlayWall_ != chrome.overlayWall.get(), kWallToggle,
            kWallToggle);
    lastOverlayWall_ = chrome.overlayWall.get();
    if (overlayShown_) {
        WindowLayout::Inputs wide = layout.inputs;
        wide.size.width = std::max(wide.size.width, WindowLayout::railBelow);
        wide.tabLayout = TabLayout::vertical;
        wide.wallVisible = true;
        WindowLayout overlay = WindowLayout::make(wide);
        overlayView_->setLayout(overlay);
        lastOverlayWidth_ = overlay.fullWallWidth;
    }
    placeSliding(*overlayFence_, {0, 0, lastOverlayWidth_, height}, overlayFade_.level(VeskFade::now()), -12);
}

void WindowRootView::placeWindowControls(const WindowLayout& layout, double width, bool panelShown, double endWidth) {
    const bool lights = layout.trafficLightOrigin.has_value();
    startControls_->set_child_visible(lights);
    endControls_->set_child_visible(lights);
    if (!lights) return;
    Point origin = *layout.trafficLightOrigin;
    // Each control's target reaches 6 points round its dot.
    placeAtLeast(*startControls_,
                 {origin.x - 4, origin.y - 6, static_cast<double>(naturalWidth(*startControls_)), kControlsHeight});
    if (layout.wall == WindowLayout::Wall::band) {
        placeAtLeast(*endControls_, {width - BandView::kEndInset - endWidth,
                                     (WindowLayout::bandHeight - kControlsHeight) / 2, endWidth, kControlsHeight});
    } else {
        placeAtLeast(*endControls_, {controlsRight(layout, panelShown) - endWidth - 12, layout.card.y + 10, endWidth,
                                     kControlsHeight});
    }
}

void WindowRootView::placeControlsOnPlate(const WindowLayout& layout) {
    // The plate's glass patch stands behind the controls the desktop's layout puts at the start.
    std::optional<Rect> onPlate;
    if (layout.trafficLightOrigin && layout.plate && layout.wall == WindowLayout::Wall::full) {
        if (double startWidth = naturalWidth(*startControls_); startWidth > 0) {
            Point origin = *layout.trafficLightOrigin;
            onPlate = Rect{origin.x - 4 - layout.plate->x, origin.y - 4 - layout.plate->y, startWidth, 20};
        }
    }
    wallView_->plate()->setControlsFrame(onPlate);
    auto* window = dynamic_cast<Gtk::Window*>(get_root());
    const bool onPainting = onPlate && window && window->is_active();
    onPainting ? startControls_->add_css_class("on-painting") : startControls_->remove_css_class("on-painting");
}

void WindowRootView::present(VeskFade& fade, bool shown, bool toggled, const VeskAnimation& show, const VeskAnimation& hide) {
    double target = shown ? 1 : 0;
    if (fade.target() == target) return;
    std::optional<VeskAnimation> animation;
    if (toggled) animation = DesignSystem::shared().reduceMotion() ? VeskMotion::reduced : shown ? show : hide;
    fade.set(target, animation, VeskFade::now());
    if (fadeTick_.running() || !animation) return;
    fadeTick_.start(*this, [this](const Glib::RefPtr<Gdk::FrameClock>&) {
        relayout();
        double now = VeskFade::now();
        if (wallFade_.moving(now) || panelFade_.moving(now) || overlayFade_.moving(now)) return true;
        fadeTick_.stop();
        return false;
    });
}

void WindowRootView::placeSliding(Gtk::Widget& layer, const Rect& frame, double level, double slide) {
    bool drawn = level > 0.001 && frame.width > 0;
    layer.set_child_visible(drawn);
    if (!drawn) return;
    layer.set_opacity(std::clamp(level, 0.0, 1.0));
    if (DesignSystem::shared().reduceMotion()) slide = 0;  // a plain fade
    placeAtLeast(layer, {frame.x + slide * (1 - level), frame.y, frame.width, frame.height});
}

WindowRootView::Presence WindowRootView::presence() const {
    double now = VeskFade::now();
    return {wallFade_.level(now), panelFade_.level(now), overlayFade_.level(now)};
}

void WindowRootView::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    for (Gtk::Widget* child = get_first_child(); child; child = child->get_next_sibling()) {
        if (child->get_child_visible()) snapshot_child(*child, snapshot);
    }
}

std::vector<Gtk::Widget*> WindowRootView::focusRegions() const {
    std::vector<Gtk::Widget*> regions;
    auto add = [&regions](Gtk::Widget* region) {
        if (region && region->get_child_visible() && region->get_mapped() && region->is_sensitive()) regions.push_back(region);
    };
    add(overlayShown_ ? overlayFence_ : nullptr);
    add(wallFence_);
    add(railView_);
    add(bandView_);
    add(cardFrame_);
    add(composerLayer_);
    add(panel_);
    return regions;
}

bool WindowRootView::moveFocus(Gtk::DirectionType direction) {
    const bool forward = direction == Gtk::DirectionType::TAB_FORWARD;
    if (!forward && direction != Gtk::DirectionType::TAB_BACKWARD)
        return focus_hook::standard(gobj(), static_cast<GtkDirectionType>(direction));
    auto regions = focusRegions();
    if (!forward) std::reverse(regions.begin(), regions.end());
    Gtk::Widget* current = get_focus_child();
    auto at = std::find(regions.begin(), regions.end(), current);
    // Within the region that has the focus first, then on to the next ones.
    if (current && current->child_focus(direction)) return true;
    for (auto next = at == regions.end() ? regions.begin() : at + 1; next != regions.end(); ++next)
        if ((*next)->child_focus(direction)) return true;
    return false;
}

// The grain of today's painting over the wall surface, unless the preference turns it off or the
// painting is hidden.
void WindowRootView::followGrain() {
    GalleryModel* gallery = services_.gallery;
    grain_->setEnabled(preferences_.get<bool>(kWallGrainKey, true));
    grain_->setPainting(gallery && !gallery->hidden().get() ? std::optional<GalleryPainting>(gallery->painting()) : std::nullopt);
}

void WindowRootView::dragWallSeam(double pointerX) { wallSeam_->drag(pointerX); }
void WindowRootView::endWallSeamDrag() { wallSeam_->endDrag(); }
void WindowRootView::resetWallWidth() { wallSeam_->reset(); }
void WindowRootView::dragPanelSeam(double pointerX) { panelSeam_->drag(pointerX); }
void WindowRootView::endPanelSeamDrag() { panelSeam_->endDrag(); }
void WindowRootView::resetPanelWidth() { panelSeam_->reset(); }

bool WindowRootView::toggleWall() {
    WindowChrome& chrome = models_->chrome;
    if (chrome.tabLayout.get() == TabLayout::horizontal) return false;
    // A root in no window counts as wide.
    if (!get_root() || get_width() >= WindowLayout::overlayBelow) return false;
    chrome.overlayWall.set(!chrome.overlayWall.get());
    return true;
}

void WindowRootView::connect() {
    BrowserModel& browser = *models_->browser;
    std::weak_ptr<Models> weak = models_;
    browser.selectionAnimation = [] {
        if (DesignSystem::shared().reduceMotion()) return std::any{};
        return std::any(VeskMotion::select);
    };
    browser.newGroupHandler = [weak] {
        if (auto models = weak.lock()) models->wall.newGroup(nullptr);
    };
    browser.toggleWallHandler = [this] { return toggleWall(); };
    toggleHandlerInstalled_ = true;
    // Sites ask inside the page card, not in a sheet over the window.
    browser.permissionPrompts().setPresentsInline(true);
}

void WindowRootView::followStorageErrors() {
    auto show = [this] {
        const auto& error = models_->browser->storageError.get();
        if (error == models_->lastStorageError) return;
        models_->lastStorageError = error;
        if (!error || error->empty() || !services_.toasts) return;
        services_.toasts->show(*error, ToastCenter::Kind::error, ToastCenter::Icon::symbol("exclamationmark.circle"));
    };
    links_ += models_->browser->storageError.observe(show);
}

void WindowRootView::followPointerInFullScreen(Gtk::Window& window) {
    // On the window, before the page: the screen's top edge may lie in the window's margin, above
    // the root, and the pointer over a web view still counts.
    stopFollowingPointer();
    pointerWindow_ = &window;
    auto motion = Gtk::EventControllerMotion::create();
    motion->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    pointerLink_ += motion->signal_motion().connect([this](double x, double y) {
        // The toolkit repeats the pointer's place after a layout change: only a move counts.
        if (std::exchange(lastPointer_, Point{x, y}) == Point{x, y}) return;
        WindowChrome& chrome = models_->chrome;
        if (!chrome.fullScreen.get() || !models_->layout || !pointerWindow_) return;
        double rootX = x, rootY = y;
        pointerWindow_->translate_coordinates(*this, x, y, rootX, rootY);
        bool revealed = chrome.chromeRevealed.get();
        bool reveals = models_->layout->revealsChrome({rootX, rootY}, revealed);
        if (reveals != revealed) chrome.chromeRevealed.set(reveals);
    });
    window.add_controller(motion);
}

void WindowRootView::stopFollowingPointer() {
    pointerLink_.cut();
    pointerWindow_ = nullptr;
}

void WindowRootView::followFullScreen() {
    auto* window = dynamic_cast<Gtk::Window*>(get_root());
    if (!window) return;
    fullScreenLink_.cut();
    auto follow = [this, window] {
        models_->chrome.chromeRevealed.set(false);
        models_->chrome.fullScreen.set(window->is_fullscreen());
    };
    fullScreenLink_ += window->property_fullscreened().signal_changed().connect(follow);
    followPointerInFullScreen(*window);
    follow();
    // The start controls' ink follows what stands behind them: the painting, or the glass patch.
    activeLink_.cut();
    activeLink_ += window->property_is_active().signal_changed().connect([this] { relayout(); });
}

}  // namespace vesk
