/*
 * Wires one window's Projects surface: the constructor builds the map model, hover card, find,
 * menus, header and content over shared services, then subscribes to the models. A change arrives
 * through a subscription, renews the find matches where projects are concerned, and ends in
 * refreshAll() or the narrower refreshContent(). Whatever should shut the map's card goes to the
 * hover card controller as an event, either a one-off or a block that lasts until lifted. Width
 * changes are put off until after layout, and the arranging flag drops by timer. release() undoes
 * the wiring in a fixed order, observers before the models they watch.
 */
#include "ui/projects/projects_view.h"

#include <utility>

#include <gtkmm/window.h>

#include "core/areas/project_areas_model.h"
#include "core/base/next_turn.h"
#include "core/composer/composer_model.h"
#include "core/files/preferences.h"
#include "core/projects/project_library.h"
#include "core/projectsscreen/screen_layout.h"
#include "core/projectsscreen/screen_text.h"
#include "core/threads/threads_navigator.h"
#include "core/toasts/announcement.h"
#include "ui/composer/composer_note.h"
#include "ui/design/context_menu.h"
#include "ui/projectmap/project_map_view.h"
#include "ui/projectmap/route_line_layer.h"
#include "ui/projects/projects_styles.h"

namespace vesk {

namespace ps = projects_screen;
using Mode = ProjectsScreenState::Mode;
using Block = HoverCardState::Block;
using EventKind = HoverCardState::Event::Kind;

namespace {

// Reports the width it is given; a box's own allocation goes to its layout manager, not to a vfunc.
class WidthProbe : public Gtk::Widget {
public:
    // Expands across the view, so the width it is given is the view's own.
    explicit WidthProbe(std::function<void(int)> allocated) : allocated_(std::move(allocated)) { set_hexpand(true); }

protected:
    void measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override {
        // Asks for no size at all, so it adds no height and never keeps the window from narrowing.
        // A baseline of -1 tells GTK there is none.
        minimum = natural = 0;
        minimumBaseline = naturalBaseline = -1;
    }
    // Runs inside GTK's layout pass, so the callback must not change sizes directly; allocated()
    // puts that work off.
    void size_allocate_vfunc(int width, int, int) override { allocated_(width); }

private:
    std::function<void(int)> allocated_;
};

}  // namespace

// Members are initialised in the order the class declares them, and this list relies on it:
// options_ is filled before dockedNote is called, and note_ is set before content_ takes *note_.
// Options::dockedNote must be set and return a note, unlike addFolder and the two room callbacks,
// which may be left empty.
ProjectsView::ProjectsView(ProjectsServices services, std::shared_ptr<BrowserModel> browser, Options options)
    : Gtk::Box(Gtk::Orientation::VERTICAL),
      services_(services),
      browser_(std::move(browser)),
      options_(std::move(options)),
      mapModel_(std::make_unique<ProjectMapModel>(
          services_.map, options_.measure ? options_.measure : std::make_shared<ScaledTextMeasure>())),
      find_(services_.map.areas, services_.screen),
      menus_(services_),
      header_(services_, *mapModel_, find_, *this),
      note_(options_.dockedNote()),
      content_({services_, *mapModel_, hoverCard_, find_, menus_, mapFocus_, *note_}, *this) {
    projects_styles::install();
    add_css_class("vesk-projects");
    set_hexpand(true);
    set_vexpand(true);
    // Projects drawn as bare labels never get a card.
    hoverCard_.projectAt = [this](Point point) -> std::optional<std::string> {
        // The id is looked up again in the nodes, so one that has no node there gets no card
        // either.
        auto id = mapModel_->project(point);
        const auto& nodes = mapModel_->nodes.get();
        auto node = id ? nodes.find(*id) : nodes.end();
        if (node == nodes.end() || node->second.tier == MapTier::label) return std::nullopt;
        return id;
    };
    hoverCard_.currentEvent = [this] {
        return content_.map() ? content_.map()->currentKey() : std::optional<HoverCardController::KeyPress>();
    };
    services_.screen.setVisible(true);
    services_.map.areas.setVisible(true);

    append(*Gtk::make_managed<WidthProbe>([this](int width) { allocated(width); }));
    append(header_);
    band_.set_margin_start(28);
    band_.set_margin_end(28);
    band_.set_size_request(-1, static_cast<int>(ps::kComposerBand));
    // Its width follows the band; the note's own request stays small so the window can narrow.
    note_->openSettings = options_.openSettings;
    note_->set_valign(Gtk::Align::START);
    note_->set_hexpand(true);
    band_.append(*note_);
    lendNoteFrame(true);
    band_.set_margin_bottom(static_cast<int>(ps::kRailGap));
    append(band_);
    append(content_);
    menus_.install(*this);

    // From here on changes arrive through the observers; the calls after them set the starting
    // state. routeDidChange(true) takes in a route already present without announcing it.
    observeScreen();
    observeMap();
    observeProjects();
    refreshAll();
    block(Block::hidden, services_.screen.mode.get() == Mode::list);
    routeDidChange(true);
    chooseCurrentMatch();
}

void ProjectsView::refreshAll() {
    header_.statusRow().refresh();
    content_.refreshNotice();
    refreshContent();
}

void ProjectsView::refreshContent() {
    header_.showMatchCount(find_.matches());
    content_.refresh();
}

// The screen's mode, query, route and area renaming; the header follows the rest itself.
void ProjectsView::observeScreen() {
    auto& screen = services_.screen;
    observations_ += screen.mode.observe([this] {
        block(Block::hidden, services_.screen.mode.get() == Mode::list);
        content_.refreshNotice();
        refreshContent();
    });
    // The card is cleared before anything is redrawn, and the current match is chosen last, once
    // the content has been refreshed for the new query.
    observations_ += screen.query.observe([this] {
        send({EventKind::clear});
        // The status line does not follow the query.
        content_.refreshNotice();
        refreshContent();
        chooseCurrentMatch();
    });
    observations_ += screen.routePreview.observe([this] {
        routeDidChange(false);
        refreshContent();
    });
    observations_ +=
        screen.renamingArea.observe([this] { block(Block::rename, services_.screen.renamingArea.get().has_value()); });
}

// The map model's drag, scene and nodes, and what opens or shuts the hover card.
void ProjectsView::observeMap() {
    observations_ += mapModel_->drag.observe([this] {
        bool dragging = mapModel_->drag.get().has_value();
        // The drag's value can change many times while it lasts, but only its start and end matter
        // here. Comparing with the block already held sends one event for each.
        if (hoverCard_.state().blocks.contains(Block::drag) != dragging) block(Block::drag, dragging);
    });
    // A new layout may have moved another project under the resting pointer.
    observations_ +=
        mapModel_->scene.changed().connect([this] { main_loop::soon(life_, [this] { hoverCard_.layoutChanged(); }); });
    // The matches are renewed first because the refresh reads them. Only the list is refreshed
    // from here.
    observations_ += mapModel_->nodes.changed().connect([this] {
        find_.projectsChanged();
        if (content_.list()) refreshContent();
    });
    installCardInputs();
    observations_ += hoverCard_.card.observe([this] {
        if (auto* shown = map())
            shown->setCard(hoverCard_.card.get() ? std::optional(hoverCard_.card.get()->id) : std::nullopt);
    });
}

// The areas, the library and the tray change the whole view.
void ProjectsView::observeProjects() {
    auto& areas = services_.map.areas;
    auto& library = services_.map.library;
    // Two handlers on each signal, the find's connected first: refreshAll() shows the match count
    // and content from find_.matches(), which would otherwise still be the old ones.
    for (auto* signal :
         {&areas.file.changed(), &areas.activity.changed(), &areas.failure.changed(), &library.projects.changed(),
          &library.isRefreshing.changed(), &library.lastIndexed.changed(), &library.blockedProjectIDs.changed(),
          &library.availableProjectIDs.changed(), &services_.atWork.rows.changed()}) {
        observations_ += signal->connect([this] { find_.projectsChanged(); });
        observations_ += signal->connect([this] { refreshAll(); });
    }
    observations_ += mapModel_->counts.changed().connect([this] { header_.statusRow().refresh(); });
    // A new arrangement published while the view shows; the one current now does not count.
    observations_ += mapModel_->arrangementID.changed().connect([this] { arrangementDidChange(); });
    observations_ += header_.statusRow().line().changed.connect([this] { header_.statusRow().refresh(); });
    observations_ += services_.preferences.changed().connect([this](const std::string& key) {
        // Other preference keys have no effect on this view.
        if (key != ps::kEarlierOrderKey) return;
        find_.projectsChanged();
        refreshContent();
    });
}

void ProjectsView::installCardInputs() {
    auto& threads = services_.threadsNavigator;
    // One test for both pages: with a full thread and a review open, closing the review leaves the
    // block in place, as the thread still covers the screen. Capturing threads by reference
    // outlasts this function, because it names the navigator itself and not a local.
    auto covered = [this, &threads] {
        bool shown = threads.fullThread.get().has_value() || threads.review.get().has_value();
        if (hoverCard_.state().blocks.contains(Block::covered) != shown) block(Block::covered, shown);
    };
    observations_ += threads.fullThread.observe(covered);
    observations_ += threads.review.observe(covered);
    covered();
    observations_ += services_.screen.zoomRequest.changed().connect([this] { send({EventKind::reset}); });
    auto& composer = services_.composer;
    observations_ += composer.text.changed().connect([this, &composer] {
        // Text that changes while the composer lacks the focus, as when it is set from code,
        // leaves the card open.
        if (composer.isFocused.get()) send({EventKind::clear});
    });
    // The window is looked up at realize, when the view has been placed under a root; in the
    // constructor there is none yet.
    signal_realize().connect([this] {
        auto* window = dynamic_cast<Gtk::Window*>(get_root());
        if (!window) return;
        auto active = [this, window] { block(Block::inactive, !window->is_active()); };
        observations_ += window->property_is_active().signal_changed().connect(active);
        active();
        // The window's menus, the menu bar's among them, keep the card shut while one is open.
        observations_ += context_menu::watchOpenMenus(*window, [this](bool open) { block(Block::menu, open); });
    });
}

// Run through teardown_, which is declared last and so is destroyed before the other members.
// Observers are cut first, so that cancelling the drag and hiding the models below does not call
// back into a view being taken apart.
void ProjectsView::release() {
    life_.end();
    observations_.cut();
    arrangingTimer_.cancel();
    lendNoteFrame(false);
    // The map reads the map model: it goes first.
    content_.drop();
    mapModel_->cancelDrag(true);
    block(Block::hidden, true);
    services_.screen.setVisible(false);
    services_.map.areas.setVisible(false);
}

ProjectMapView* ProjectsView::map() const { return content_.map() ? &content_.map()->view() : nullptr; }

RouteLineLayer* ProjectsView::routeLayer() const { return content_.map() ? &content_.map()->routeLayer() : nullptr; }

bool ProjectsView::handleKey(const map_keys::Press& press) {
    // False without a map, which tells the caller the press was not used.
    return content_.map() ? content_.map()->handleKey(press) : false;
}

void ProjectsView::showMoveMenu(const std::string& id) {
    if (auto* shown = content_.map()) shown->showMoveMenu(id);
}

void ProjectsView::chooseCurrentMatch() {
    // Without a map the first match is still recorded, so currentMatch() answers in list mode too.
    if (auto* shown = content_.map()) shown->chooseCurrentMatch();
    else mapFocus_.currentMatch = find_.firstMatch();
}

// Blocks are kept side by side by reason, so lifting one leaves the others: a card blocked by both
// a drag and an open menu stays shut when the menu closes.
void ProjectsView::block(Block which, bool on) { send({EventKind::block, std::nullopt, on, 0, which}); }

void ProjectsView::addFolder() {
    if (options_.addFolder) options_.addFolder();
}

void ProjectsView::leaveFind() { grab_focus(); }

void ProjectsView::allocated(int width) {
    // The same width again is dropped, so a layout pass that leaves the width alone sets off no
    // further work.
    if (width == width_) return;
    width_ = width;
    // After this pass: what the width shows changes sizes.
    widthFollow_.cut();
    widthFollow_ += main_loop::soon(life_, [this] { followWidth(width_); });
}

void ProjectsView::followWidth(int width) {
    header_.follow(width, {options_.leadingRoom ? options_.leadingRoom() : 0,
                           options_.trailingRoom ? options_.trailingRoom() : 0});
    if (auto* shown = content_.map()) shown->placeRouteStart();
}

void ProjectsView::arrangementDidChange() {
    // One owned timer, restarted by each arrangement: the flag never drops early.
    content_.setArranging(true);
    // With the default 1200 ms, arrangements at 0 and 800 ms keep the flag up until 2000 ms.
    // arranging() reads this same timer.
    arrangingTimer_.once(arrangingFor, [this] { content_.setArranging(false); });
}

void ProjectsView::routeDidChange(bool initial) {
    const auto& route = services_.screen.routePreview.get();
    std::optional<std::string> best = route ? route->best : std::nullopt;
    // The map model is scheduled only when the best project really changes; new alternates alone
    // do not cause it.
    if (best != mapModel_->routeTarget) {
        mapModel_->routeTarget = best;
        mapModel_->schedule();
    }
    if (initial) {
        announcedBest_ = best;
        return;
    }
    if (auto* shown = content_.map(); shown && services_.screen.mode.get() == Mode::map) shown->followRoute(best);
    const auto& nodes = mapModel_->nodes.get();
    // Spoken once for each change of best: going from a to a with other alternates is silent,
    // while a, then none, then a again speaks both times. A best set here means route is set too,
    // so reading its alternates below is valid. Alternates without a node have no name to speak
    // and are left out.
    if (best && best != announcedBest_ && nodes.contains(*best)) {
        std::vector<std::string> alternates;
        for (const auto& id : route->alternates) {
            if (auto node = nodes.find(id); node != nodes.end()) alternates.push_back(node->second.name);
        }
        announcement::post(ps::routeAnnouncement(nodes.at(*best).name, alternates), announcement::kMedium);
    }
    announcedBest_ = best;
}

// Lends or takes back the function through which the composer's flight asks for the note's place.
// The rectangle is worked out on each call, not stored, so it follows the current layout.
void ProjectsView::lendNoteFrame(bool lend) {
    auto& flight = services_.composer.flight;
    if (lend) {
        flight.dockedNote = life_.guard([this]() -> std::optional<Rect> {
            if (!note_->get_mapped()) return std::nullopt;
            // A row rebuilt since the last layout has no size yet: the whole note stands in.
            Gtk::Widget* row = note_->destinationRow();
            auto bounds = row && row->get_mapped() ? projects_surface::boundsInContent(*row) : std::nullopt;
            return bounds && bounds->width > 0 && bounds->height > 0 ? bounds
                                                                     : projects_surface::boundsInContent(*note_);
        });
        flight.dockedNoteOwner = this;
    } else if (flight.dockedNoteOwner == this) {
        flight.dockedNote = nullptr;
        flight.dockedNoteOwner = nullptr;
    }
}

}  // namespace vesk
