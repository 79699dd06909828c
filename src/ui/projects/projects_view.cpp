#include "ui/projects/projects_view.h"

#include <utility>

#include <gtkmm/window.h>

#include "core/areas/project_areas_model.h"
#include "core/base/next_turn.h"
#include "core/commands/key_combo.h"
#include "core/composer/composer_model.h"
#include "core/files/preferences.h"
#include "core/projectmap/projects_workspace.h"
#include "core/projects/project_library.h"
#include "core/projectsscreen/screen_text.h"
#include "core/threads/threads_navigator.h"
#include "ui/composer/composer_note.h"
#include "ui/design/accessibility.h"
#include "ui/design/children.h"
#include "ui/design/context_menu.h"
#include "ui/projectmap/project_map_view.h"
#include "ui/projectmap/route_line_layer.h"
#include "ui/projects/projects_styles.h"

namespace vesk {

namespace ps = projects_screen;
using Mode = ProjectsScreenState::Mode;

namespace {

// Reports the width it is given; a box's own allocation goes to its layout manager, not to a vfunc.
class WidthProbe : public Gtk::Widget {
public:
    explicit WidthProbe(std::function<void(int)> allocated) : allocated_(std::move(allocated)) { set_hexpand(true); }

protected:
    void measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override {
        minimum = natural = 0;
        minimumBaseline = naturalBaseline = -1;
    }
    void size_allocate_vfunc(int width, int, int) override { allocated_(width); }

private:
    std::function<void(int)> allocated_;
};

}  // namespace

ProjectsView::ProjectsView(ProjectsServices services, std::shared_ptr<BrowserModel> browser, Options options)
    : Gtk::Box(Gtk::Orientation::VERTICAL),
      services_(services),
      browser_(std::move(browser)),
      options_(std::move(options)) {
    projects_styles::install();
    add_css_class("vesk-projects");
    set_hexpand(true);
    set_vexpand(true);
    makeModels();
    buildBody();
    observeScreen();
    observeMap();
    observeProjects();
    refreshAll();
    refreshZoom();
    block(HoverCardState::Block::hidden, services_.screen.mode.get() == Mode::list);
    routeDidChange(true);
    chooseCurrentMatch();
}

// The map's model, the hover card and the status line, and the screen told that it shows.
void ProjectsView::makeModels() {
    auto& screen = services_.screen;
    mapModel_ = std::make_unique<ProjectMapModel>(
        services_.map, options_.measure ? options_.measure : std::make_shared<ScaledTextMeasure>());
    hoverCard_ = std::make_unique<HoverCardController>();
    // Projects drawn as bare labels never get a card.
    hoverCard_->projectAt = [this](Point point) -> std::optional<std::string> {
        auto id = mapModel_->project(point);
        const auto& nodes = mapModel_->nodes.get();
        auto node = id ? nodes.find(*id) : nodes.end();
        if (node == nodes.end() || node->second.tier == MapTier::label) return std::nullopt;
        return id;
    };
    hoverCard_->currentEvent = [this] { return currentKey_; };
    statusLine_ = std::make_unique<ProjectsStatusLine>(services_.map.areas, screen,
                                                       KeyCombo(U'z', {KeyCombo::Modifier::command}).description());
    screen.setVisible(true);
    services_.map.areas.setVisible(true);
    // One owner of Ctrl+Z: the status line's guard, so no change undoes unseen.
    statusLine_->installUndo();
}

// The width probe, the header, the band with the docked note, the notice slot and the content.
void ProjectsView::buildBody() {
    append(*Gtk::make_managed<WidthProbe>([this](int width) { allocated(width); }));
    buildHeader();
    append(header_);
    band_.set_margin_start(28);
    band_.set_margin_end(28);
    band_.set_size_request(-1, static_cast<int>(ps::kComposerBand));
    // Its width follows the band; the note's own request stays small so the window can narrow.
    note_ = options_.dockedNote();
    note_->openSettings = options_.openSettings;
    note_->set_valign(Gtk::Align::START);
    note_->set_hexpand(true);
    band_.append(*note_);
    lendNoteFrame(true);
    band_.set_margin_bottom(static_cast<int>(ps::kRailGap));
    append(band_);
    noticeSlot_.set_margin_start(28);
    noticeSlot_.set_margin_end(28);
    append(noticeSlot_);
    content_.set_vexpand(true);
    append(content_);
    installMenuActions();
}

void ProjectsView::refreshAll() {
    refreshStatus();
    refreshNotice();
    refreshContent();
}

// The screen's mode, query, find requests, zoom, route and area renaming.
void ProjectsView::observeScreen() {
    auto& screen = services_.screen;
    observations_ += screen.mode.observe([this] {
        block(HoverCardState::Block::hidden, services_.screen.mode.get() == Mode::list);
        for (auto* each : {modeSwitch_, modeIcons_}) {
            if (each) each->select(services_.screen.mode.get() == Mode::list ? 1 : 0, true);
        }
        refreshZoom();
        refreshNotice();
        refreshContent();
    });
    observations_ += screen.query.observe([this] {
        if (findField_ && !updatingQuery_ && findField_->text() != services_.screen.query.get()) {
            findField_->setText(services_.screen.query.get());
        }
        send({HoverCardState::Event::Kind::clear});
        // The status line does not follow the query.
        refreshNotice();
        refreshContent();
        chooseCurrentMatch();
    });
    observations_ += screen.findFocus.observe([this] { focusFindField(); });
    observations_ += screen.zoom.observe([this] { refreshZoom(); });
    observations_ += screen.routePreview.observe([this] {
        routeDidChange(false);
        refreshContent();
    });
    observations_ += screen.renamingArea.observe(
        [this] { block(HoverCardState::Block::rename, services_.screen.renamingArea.get().has_value()); });
}

// The map model's drag, reading order, scene and nodes, and what opens or shuts the hover card.
void ProjectsView::observeMap() {
    observations_ += mapModel_->drag.observe([this] {
        bool dragging = mapModel_->drag.get().has_value();
        if (hoverCard_->state().blocks.contains(HoverCardState::Block::drag) != dragging) block(HoverCardState::Block::drag, dragging);
    });
    observations_ += mapModel_->readingOrder.observe([this] { refreshMapMarks(); });
    // A new layout may have moved another project under the resting pointer.
    observations_ += mapModel_->scene.changed().connect([this] {
        main_loop::soon(life_, [this] { hoverCard_->layoutChanged(); });
    });
    observations_ += mapModel_->nodes.changed().connect([this] {
        ++listInputs_;
        if (list_) refreshContent();
    });
    installCardInputs();
    observations_ += hoverCard_->card.observe([this] {
        if (map_) map_->setCard(hoverCard_->card.get() ? std::optional(hoverCard_->card.get()->id) : std::nullopt);
    });
}

// The areas, the library and the tray change the whole view; the counts and the status line its status.
void ProjectsView::observeProjects() {
    auto& areas = services_.map.areas;
    auto& library = services_.map.library;
    for (auto* signal :
         {&areas.file.changed(), &areas.activity.changed(), &areas.failure.changed(), &library.projects.changed(),
          &library.isRefreshing.changed(), &library.lastIndexed.changed(), &library.blockedProjectIDs.changed(),
          &library.availableProjectIDs.changed(), &services_.atWork.rows.changed()}) {
        observations_ += signal->connect([this] { ++listInputs_; });
        observations_ += signal->connect([this] { refreshAll(); });
    }
    observations_ += mapModel_->counts.changed().connect([this] { refreshStatus(); });
    // A new arrangement published while the view shows; the one current now does not count.
    observations_ += mapModel_->arrangementID.changed().connect([this] { arrangementDidChange(); });
    observations_ += statusLine_->changed.connect([this] { refreshStatus(); });
    observations_ += services_.preferences.changed().connect([this](const std::string& key) {
        if (key != ps::kEarlierOrderKey) return;
        ++listInputs_;
        refreshContent();
    });
}

// What else closes the map's card or keeps it shut: pages over the screen, another window,
// zoom commands and typing in the composer.
void ProjectsView::installCardInputs() {
    using Block = HoverCardState::Block;
    using EventKind = HoverCardState::Event::Kind;
    auto& threads = services_.threadsNavigator;
    auto covered = [this, &threads] {
        bool shown = threads.fullThread.get().has_value() || threads.review.get().has_value();
        if (hoverCard_->state().blocks.contains(Block::covered) != shown) block(Block::covered, shown);
    };
    observations_ += threads.fullThread.observe(covered);
    observations_ += threads.review.observe(covered);
    covered();
    observations_ += services_.screen.zoomRequest.changed().connect([this] { send({EventKind::reset}); });
    auto& composer = services_.composer;
    observations_ += composer.text.changed().connect([this, &composer] {
        if (composer.isFocused.get()) send({EventKind::clear});
    });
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

void ProjectsView::release() {
    if (life_.isOver()) return;
    life_.end();
    observations_.cut();
    arrangingTimer_.cancel();
    // The map reads the map model: it goes first.
    lendCardFrames(false);
    lendNoteFrame(false);
    endMorph();
    content_.unset_child();
    map_ = nullptr;
    routeLayer_ = nullptr;
    list_ = nullptr;
    mapModel_->cancelDrag(true);
    block(HoverCardState::Block::hidden, true);
    services_.screen.setVisible(false);
    services_.map.areas.setVisible(false);
}

const AgentProject* ProjectsView::project(const std::string& id) const {
    for (const auto& each : services_.map.library.projects.get()) {
        if (each.path == id) return &each;
    }
    return nullptr;
}

std::vector<ps::ListNode> ProjectsView::nodes() const {
    const auto& file = services_.map.areas.file.get();
    const auto& rows = services_.atWork.rows.get();
    std::vector<ps::ListNode> made;
    for (const auto& project : services_.map.areas.mapProjects()) {
        ps::ListNode node{project.path, project.name, false, project.modifiedAt, static_cast<int>(project.sessions.size()), {}};
        for (const auto& row : rows) node.atWork = node.atWork || row.projectKey == project.path;
        for (const auto& area : file.areas) {
            if (std::find(area.projectIDs.begin(), area.projectIDs.end(), project.path) != area.projectIDs.end()) {
                node.areaID = area.id;
                break;
            }
        }
        auto threads = services_.map.workspace.threads(project);
        if (!threads.empty()) node.lastThread = threads.front().title;
        made.push_back(std::move(node));
    }
    return made;
}

std::string ProjectsView::subtitle() const {
    auto projects = services_.map.areas.mapProjects();
    const auto& file = services_.map.areas.file.get();
    ps::SubtitleInputs inputs{projects.size(), services_.map.library.isRefreshing.get(), !file.areas.empty()};
    for (const auto& area : file.areas) {
        bool holds = std::any_of(projects.begin(), projects.end(), [&](const AgentProject& p) {
            return std::find(area.projectIDs.begin(), area.projectIDs.end(), p.path) != area.projectIDs.end();
        });
        if (holds) ++inputs.areasHoldingProjects;
    }
    // The tasks at work and waiting, as the map counts them.
    inputs.atWork = mapModel_->counts.get().atWork;
    inputs.waiting = mapModel_->counts.get().waiting;
    return ps::subtitle(inputs);
}

std::optional<ps::NoticeKind> ProjectsView::notice() const {
    const auto& areas = services_.map.areas;
    return ps::noticeKind({!areas.file.get().areas.empty(), areas.mapProjectCount(), areas.activity.get(),
                           areas.failure.get(), services_.map.library.blockedProjectIDs.get().size()});
}

void ProjectsView::openAgentSettings() {
    services_.preferences.set("VeskSettingsPane", std::string("agents"));
    activate_action("app.settings");
}

void ProjectsView::addFolder() {
    if (options_.addFolder) options_.addFolder();
}

void ProjectsView::allocated(int width) {
    if (width == width_ || life_.isOver()) return;
    width_ = width;
    // After this pass: what the width shows changes sizes.
    widthFollow_.cut();
    widthFollow_ += main_loop::soon(life_, [this] { followWidth(width_); });
}

void ProjectsView::placeRouteStart() {
    if (!routeLayer_ || !note_) return;
    constexpr double kBelowBand = 6, kWithoutRow = 145;
    double x = kWithoutRow;
    graphene_rect_t bounds;
    if (auto* row = note_->destinationRow(); row && row->get_mapped() &&
                                            gtk_widget_compute_bounds(row->gobj(), GTK_WIDGET(routeLayer_->gobj()), &bounds)) {
        x = bounds.origin.x + bounds.size.width / 2;
    }
    routeLayer_->setStart({x, kBelowBand});
}

// The slip sets off from the row naming where the task goes, measured as it is sent.
void ProjectsView::lendNoteFrame(bool lend) {
    auto& flight = services_.composer.flight;
    if (lend) {
        auto alive = life_.watch();
        flight.dockedNote = [this, alive]() -> std::optional<Rect> {
            if (alive.isOver() || !note_ || !note_->get_mapped()) return std::nullopt;
            // A row rebuilt since the last layout has no size yet: the whole note stands in.
            Gtk::Widget* row = note_->destinationRow();
            auto bounds = row && row->get_mapped() ? boundsInContent(*row) : std::nullopt;
            return bounds && bounds->width > 0 && bounds->height > 0 ? bounds : boundsInContent(*note_);
        };
        flight.dockedNoteOwner = this;
    } else if (flight.dockedNoteOwner == this) {
        flight.dockedNote = nullptr;
        flight.dockedNoteOwner = nullptr;
    }
}

}  // namespace vesk
