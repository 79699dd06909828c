#include "ui/projects/projects_view.h"

#include <utility>

#include <glibmm/main.h>
#include <giomm/menu.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/overlay.h>
#include <gtkmm/text.h>
#include <gtkmm/window.h>

#include "core/commands/key_combo.h"
#include "core/commands/vesk_command.h"
#include "core/desktop/desktop_folder.h"
#include "core/projectsscreen/screen_text.h"
#include "core/text/unicode.h"
#include "core/workspace/workspace_model.h"
#include "ui/design/context_menu.h"
#include "ui/composer/composer_note.h"
#include "ui/design/activity_glyph.h"
#include "ui/design/live_view.h"
#include "ui/design/accessibility.h"
#include "ui/design/children.h"
#include "ui/design/controls.h"
#include "ui/design/layouts.h"
#include "ui/design/menu_label.h"
#include "ui/projectmap/project_map_view.h"
#include "ui/projectmap/route_line_layer.h"
#include "ui/projects/project_list.h"
#include "ui/design/counting_label.h"
#include "ui/design/design_system.h"
#include "ui/projects/edge_fades.h"
#include "ui/projects/projects_styles.h"
#include "ui/threads/thread_widgets.h"
#include "ui/wall/wall_menus.h"
#include "ui/design/after_frame.h"
#include "core/base/next_turn.h"

namespace vesk {

namespace tw = thread_widgets;
namespace ps = projects_screen;
using Mode = ProjectsScreenState::Mode;
using Kind = VeskButtonStyle::Kind;
using ButtonSize = VeskButtonStyle::Size;

namespace {

std::string keys(char32_t key, std::set<KeyCombo::Modifier> modifiers) { return KeyCombo(key, std::move(modifiers)).description(); }

Gtk::Button* textButton(const std::string& title, Kind kind, ButtonSize size, std::function<void()> act) {
    auto* button = vesk_controls::button({title}, {kind, size});
    button->signal_clicked().connect([act = std::move(act)] { tw::afterClick(act); });
    return button;
}

// One child drawn moved across by a number of points, its size its child's.
class ShiftedAcross : public Gtk::Widget {
public:
    explicit ShiftedAcross(Gtk::Widget& child) {
        child.set_parent(*this);
        children::releaseOnDestroy(*this, [this] { children::unparentAll(*this); });
    }
    ~ShiftedAcross() override { children::unparentAll(*this); }
    void setShift(double points) {
        if (points == shift_) return;
        shift_ = points;
        queue_allocate();
    }
    double shift() const { return shift_; }

protected:
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override {
        minimum = natural = 0;
        minimumBaseline = naturalBaseline = -1;
        if (auto* child = get_first_child()) child->measure(orientation, forSize, minimum, natural, minimumBaseline, naturalBaseline);
    }
    void size_allocate_vfunc(int width, int height, int baseline) override {
        auto* child = get_first_child();
        if (!child) return;
        graphene_point_t by = GRAPHENE_POINT_INIT(static_cast<float>(shift_), 0);
        gtk_widget_allocate(child->gobj(), width, height, baseline, gsk_transform_translate(nullptr, &by));
    }

private:
    double shift_ = 0;
};

Gtk::Button* statusButton(const std::string& title, std::function<void()> act) {
    auto* button = Gtk::make_managed<Gtk::Button>(title);
    button->add_css_class("vesk-status-button");
    button->set_valign(Gtk::Align::CENTER);
    button->signal_clicked().connect([act = std::move(act)] { tw::afterClick(act); });
    return button;
}

Gtk::Widget* skeleton() {
    auto* field = tw::box(Gtk::Orientation::VERTICAL, 14);
    for (int row = 0; row < ps::kSkeletonRows; ++row) {
        auto* bars = tw::box(Gtk::Orientation::HORIZONTAL, 26);
        bars->set_halign(Gtk::Align::CENTER);
        bars->set_margin_start(row % 2 == 0 ? 0 : 24);
        bars->set_margin_end(row % 2 == 0 ? 24 : 0);
        for (int bar = 0; bar < ps::skeletonBars(row); ++bar) {
            auto* shape = Gtk::make_managed<Gtk::Box>();
            shape->add_css_class("vesk-skeleton-bar");
            shape->set_size_request(static_cast<int>(ps::skeletonBarWidth(row, bar)), 8);
            shape->set_valign(Gtk::Align::CENTER);
            bars->append(*shape);
        }
        field->append(*bars);
    }
    accessibility::label(*field, ps::kFindingLabel);
    return field;
}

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

ProjectsView::ProjectsView(WorkspaceModel& workspace, std::shared_ptr<BrowserModel> browser, Options options)
    : Gtk::Box(Gtk::Orientation::VERTICAL), workspace_(workspace), browser_(std::move(browser)), options_(std::move(options)) {
    projects_styles::install();
    add_css_class("vesk-projects");
    set_hexpand(true);
    set_vexpand(true);
    children::releaseOnDestroy(*this, [this] { release(); });
    auto& screen = workspace_.projectsScreen();
    mapModel_ = std::make_unique<ProjectMapModel>(
        workspace_, options_.measure ? options_.measure : std::make_shared<ScaledTextMeasure>());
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
    statusLine_ = std::make_unique<ProjectsStatusLine>(workspace_.areas(), screen, keys(U'z', {KeyCombo::Modifier::command}));
    screen.setVisible(true);
    workspace_.areas().setVisible(true);
    // One owner of Ctrl+Z: the status line's guard, so no change undoes unseen.
    statusLine_->installUndo();

    append(*Gtk::make_managed<WidthProbe>([this](int width) { allocated(width); }));
    buildHeader();
    append(header_);
    band_.set_margin_start(28);
    band_.set_margin_end(28);
    band_.set_size_request(-1, static_cast<int>(ps::kComposerBand));
    // Its width follows the band; the note's own request stays small so the window can narrow.
    note_ = Gtk::make_managed<ComposerNote>(workspace_.composer(), workspace_, true, 240);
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

    auto& areas = workspace_.areas();
    auto& library = workspace_.projectLibrary();
    auto everything = [this] {
        refreshStatus();
        refreshNotice();
        refreshContent();
    };
    observations_ += screen.mode.observe([this] {
        block(HoverCardState::Block::hidden, workspace_.projectsScreen().mode.get() == Mode::list);
        for (auto* each : {modeSwitch_, modeIcons_}) {
            if (each) each->select(workspace_.projectsScreen().mode.get() == Mode::list ? 1 : 0, true);
        }
        refreshZoom();
        refreshNotice();
        refreshContent();
    });
    observations_ += screen.query.observe([this] {
        if (findField_ && !updatingQuery_ && findField_->text() != workspace_.projectsScreen().query.get()) {
            findField_->setText(workspace_.projectsScreen().query.get());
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
        [this] { block(HoverCardState::Block::rename, workspace_.projectsScreen().renamingArea.get().has_value()); });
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
    for (auto* signal :
         {&areas.file.changed(), &areas.activity.changed(), &areas.failure.changed(), &library.projects.changed(),
          &library.isRefreshing.changed(), &library.lastIndexed.changed(), &library.blockedProjectIDs.changed(),
          &library.availableProjectIDs.changed(), &workspace_.atWork().rows.changed()}) {
        observations_ += signal->connect([this] { ++listInputs_; });
        observations_ += signal->connect(everything);
    }
    observations_ += mapModel_->counts.changed().connect([this] { refreshStatus(); });
    // A new arrangement published while the view shows; the one current now does not count.
    observations_ += mapModel_->arrangementID.changed().connect([this] { arrangementDidChange(); });
    observations_ += statusLine_->changed.connect([this] { refreshStatus(); });
    observations_ += workspace_.preferences().changed().connect([this](const std::string& key) {
        if (key != ps::kEarlierOrderKey) return;
        ++listInputs_;
        refreshContent();
    });
    everything();
    refreshZoom();
    block(HoverCardState::Block::hidden, screen.mode.get() == Mode::list);
    routeDidChange(true);
    chooseCurrentMatch();
}

ProjectsView::~ProjectsView() { release(); }

// What else closes the map's card or keeps it shut: pages over the screen, another window,
// zoom commands and typing in the composer.
void ProjectsView::installCardInputs() {
    using Block = HoverCardState::Block;
    using EventKind = HoverCardState::Event::Kind;
    auto& threads = workspace_.threadsNavigator();
    auto covered = [this, &threads] {
        bool shown = threads.fullThread.get().has_value() || threads.review.get().has_value();
        if (hoverCard_->state().blocks.contains(Block::covered) != shown) block(Block::covered, shown);
    };
    observations_ += threads.fullThread.observe(covered);
    observations_ += threads.review.observe(covered);
    covered();
    observations_ += workspace_.projectsScreen().zoomRequest.changed().connect([this] { send({EventKind::reset}); });
    auto& composer = workspace_.composer();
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
    deferred_.disconnect();
    widthFollow_.disconnect();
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
    workspace_.projectsScreen().setVisible(false);
    workspace_.areas().setVisible(false);
}

// With `VeskMotion::mapMorph`, or an ease in and out of 0.2 s under reduced motion.
void ProjectsView::showContent(Gtk::Widget* made, bool morph) {
    if (!made) {
        endMorph();
        Gtk::Widget* before = content_.get_child();
        if (!before) return;
        if (!morph) {
            content_.unset_child();
            return;
        }
        // Kept while it fades out over what comes, taking no input.
        g_object_ref(before->gobj());
        content_.unset_child();
        content_.add_overlay(*before);
        g_object_unref(before->gobj());
        before->set_can_target(false);
        leaving_ = before;
        return;
    }
    content_.set_child(*made);
    if (!leaving_ || !morph) {
        endMorph();
        return;
    }
    bool reduce = DesignSystem::shared().reduceMotion();
    morph_ = VeskFade(0);
    morph_.set(1, reduce ? VeskAnimation{VeskAnimation::Curve::easeInOut, 0.2} : VeskMotion::mapMorph, VeskFade::now());
    morphFrame();
    whileMoving(content_, morphTick_, morph_, [this] { morphFrame(); });
}

void ProjectsView::morphFrame() {
    double level = std::clamp(morph_.level(VeskFade::now()), 0.0, 1.0);
    if (auto* shown = content_.get_child()) shown->set_opacity(level);
    if (leaving_) leaving_->set_opacity(1 - level);
    if (morph_.moving(VeskFade::now())) return;
    morphTick_.stop();  // the frame callback ends as this returns
    endMorph();
}

void ProjectsView::endMorph() {
    morphTick_.stop();
    morph_ = VeskFade(1);
    if (auto* shown = content_.get_child()) shown->set_opacity(1);
    if (!leaving_) return;
    Gtk::Widget* gone = std::exchange(leaving_, nullptr);
    content_.remove_overlay(*gone);
}

void ProjectsView::arrangementDidChange() {
    // One owned timer, restarted by each arrangement: the flag never drops early.
    if (map_) map_->setArranging(true);
    arrangingTimer_.once(arrangingFor, [this] {
        if (map_) map_->setArranging(false);
    });
}

const AgentProject* ProjectsView::project(const std::string& id) const {
    for (const auto& each : workspace_.projectLibrary().projects.get()) {
        if (each.path == id) return &each;
    }
    return nullptr;
}

std::vector<ps::ListNode> ProjectsView::nodes() const {
    const auto& file = workspace_.areas().file.get();
    const auto& rows = workspace_.atWork().rows.get();
    std::vector<ps::ListNode> made;
    for (const auto& project : workspace_.areas().mapProjects()) {
        ps::ListNode node{project.path, project.name, false, project.modifiedAt, static_cast<int>(project.sessions.size()), {}};
        for (const auto& row : rows) node.atWork = node.atWork || row.projectKey == project.path;
        for (const auto& area : file.areas) {
            if (std::find(area.projectIDs.begin(), area.projectIDs.end(), project.path) != area.projectIDs.end()) {
                node.areaID = area.id;
                break;
            }
        }
        auto threads = workspace_.threads(project);
        if (!threads.empty()) node.lastThread = threads.front().title;
        made.push_back(std::move(node));
    }
    return made;
}

std::string ProjectsView::subtitle() const {
    auto projects = workspace_.areas().mapProjects();
    const auto& file = workspace_.areas().file.get();
    ps::SubtitleInputs inputs{projects.size(), workspace_.projectLibrary().isRefreshing.get(), !file.areas.empty()};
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
    const auto& areas = workspace_.areas();
    return ps::noticeKind({!areas.file.get().areas.empty(), areas.mapProjectCount(), areas.activity.get(),
                           areas.failure.get(), workspace_.projectLibrary().blockedProjectIDs.get().size()});
}

void ProjectsView::buildHeader() {
    header_.add_css_class("vesk-projects-header");
    auto* titleRow = titleRow_ = tw::box(Gtk::Orientation::HORIZONTAL, 8);
    auto* title = tw::label("Projects", {"title", "ink"});
    accessibility::heading(*title, 1);
    title->set_valign(Gtk::Align::START);
    titleRow->append(*title);
    titleRow->append(*tw::spacer(8));
    controls_.set_margin_top(4);
    controls_.set_valign(Gtk::Align::START);

    findField_ = Gtk::make_managed<VeskField>("Find a project", VeskField::Role::plain, "magnifyingglass");
    findField_->input().set_width_chars(1);
    findField_->input().set_max_width_chars(1);
    findField_->input().set_hexpand(true);
    accessibility::label(findField_->input(), "Find a project");
    findField_->setText(workspace_.projectsScreen().query.get());
    findField_->input().signal_changed().connect([this] {
        updatingQuery_ = true;
        workspace_.projectsScreen().query.set(findField_->text());
        updatingQuery_ = false;
    });
    auto escape = Gtk::EventControllerKey::create();
    escape->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType) {
            if (key == GDK_KEY_Return || key == GDK_KEY_KP_Enter || key == GDK_KEY_ISO_Enter) return openOnlyMatch();
            if (key != GDK_KEY_Escape) return false;
            workspace_.projectsScreen().query.set("");
            grab_focus();
            return true;
        },
        false);
    findField_->input().add_controller(escape);
    findField_->set_hexpand(true);
    findField_->set_valign(Gtk::Align::CENTER);
    matchCount_ = tw::label("", {"count", "ink3", "tnum"});
    auto* row = tw::box(Gtk::Orientation::HORIZONTAL, 8);
    row->append(*findField_);
    row->append(*matchCount_);
    // The shortcut shows in the count's place: neither while a query counts, nor while typing.
    findHint_ = vesk_controls::keyhint(keys(U'f', {KeyCombo::Modifier::command}), 11);
    row->append(*findHint_);
    findField_->input().property_has_focus().signal_changed().connect(life_.guard([this] { refreshFindHint(); }));
    findFrame_ = tw::box(Gtk::Orientation::HORIZONTAL, 0, {"vesk-projects-find"});
    findFrame_->append(*row);
    findFrame_->set_hexpand(false);
    findFrame_->set_visible(false);  // until the width is known
    controls_.append(*findFrame_);

    auto shortcut = [](VeskCommand command) {
        auto combos = vesk_command::shortcuts(command);
        return combos.empty() ? std::string() : combos.front().description();
    };
    std::string help = "Show as Map  " + shortcut(VeskCommand::projectsMap) + " \u00b7 Show as List  " +
                       shortcut(VeskCommand::projectsList);
    // With titles from 861 pt, icons only below.
    auto makeSwitch = [&](bool titled) {
        auto option = [titled](const char* name, const char* symbol) {
            return VeskSegmented::Option{titled ? name : "", symbol, name};
        };
        auto* made = Gtk::make_managed<VeskSegmented>(
            std::vector<VeskSegmented::Option>{option("Map", "circle.grid.2x2"), option("List", "list.bullet")}, "View", 30);
        made->set_tooltip_text(help);
        made->select(workspace_.projectsScreen().mode.get() == Mode::list ? 1 : 0);
        made->signalChanged().connect([this](int index) {
            workspace_.projectsScreen().mode.set(index == 1 ? Mode::list : Mode::map);
        });
        controls_.append(*made);
        return made;
    };
    modeSwitch_ = makeSwitch(true);
    modeIcons_ = makeSwitch(false);
    modeIcons_->set_visible(false);
    zoom_ = zoomGroup();
    controls_.append(*zoom_);
    auto* add = vesk_controls::iconButton("folder.badge.plus", "Add folder", std::nullopt, 30, 14);
    add->add_css_class("vesk-outlined");
    add->signal_clicked().connect([this] { tw::afterClick(life_.guard([this] { addFolder(); })); });
    controls_.append(*add);
    titleRow->append(controls_);
    header_.append(*titleRow);

    statusRow_.set_size_request(-1, 22);
    statusRow_.set_margin_top(1);
    statusStage_.set_hexpand(true);
    statusStage_.set_child(*Gtk::make_managed<Gtk::Box>());
    statusRow_.append(statusStage_);
    // Spoken as a label; the counting text itself is drawn only.
    subtitleLine_ = Gtk::manage(Glib::wrap(GTK_BOX(g_object_new(GTK_TYPE_BOX, "accessible-role", GTK_ACCESSIBLE_ROLE_LABEL, nullptr))));
    subtitleLine_->add_css_class("subtitle");
    subtitleLine_->set_halign(Gtk::Align::START);
    subtitleLine_->set_valign(Gtk::Align::CENTER);
    subtitle_ = Gtk::make_managed<CountingLabel>(CountingLabelLook{12.5, Pango::Weight::NORMAL, VeskColor::Token::ink3, 22});
    subtitleLine_->append(*subtitle_);
    statusStage_.add_overlay(*subtitleLine_);
    statusStage_.set_measure_overlay(*subtitleLine_, true);
    subtitleLine_->set_opacity(0);
    auto hover = Gtk::EventControllerMotion::create();
    hover->signal_enter().connect([this](double, double) { statusLine_->setHovering(true); });
    hover->signal_leave().connect([this] { statusLine_->setHovering(false); });
    statusRow_.add_controller(hover);
    header_.append(statusRow_);
}

Gtk::Widget* ProjectsView::zoomGroup() {
    using Command = ProjectsScreenState::ZoomCommand;
    auto* group = tw::box(Gtk::Orientation::HORIZONTAL, 0, {"vesk-zoom-group"});
    group->set_valign(Gtk::Align::CENTER);
    auto button = [this](const char* symbol, const char* label, std::string shortcut, Command::Kind kind) {
        auto* made = vesk_controls::iconButton(symbol, label, shortcut, 26, 12);
        made->signal_clicked().connect([this, kind] { workspace_.projectsScreen().requestZoom({kind, 1.0}); });
        return made;
    };
    group->append(*button("minus", "Zoom out", keys(U'-', {KeyCombo::Modifier::command}), Command::Kind::zoomOut));
    percent_ = tw::label("100%", {"percent", "ink2", "tnum"});
    group->append(*percent_);
    group->append(*button("plus", "Zoom in", keys(U'+', {KeyCombo::Modifier::command}), Command::Kind::zoomIn));
    auto* divider = Gtk::make_managed<Gtk::Box>();
    divider->add_css_class("divider");
    divider->set_valign(Gtk::Align::CENTER);
    group->append(*divider);
    group->append(*button("arrow.up.left.and.arrow.down.right", "Fit", keys(U'0', {KeyCombo::Modifier::command}),
                          Command::Kind::fit));
    return group;
}

void ProjectsView::refreshZoom() {
    bool list = workspace_.projectsScreen().mode.get() == Mode::list;
    zoom_->set_sensitive(!list);
    list ? zoom_->add_css_class("dimmed") : zoom_->remove_css_class("dimmed");
    percent_->set_text(ps::zoomPercent(workspace_.projectsScreen().zoom.get()));
}

void ProjectsView::refreshStatus() {
    auto status = statusLine_->status();
    // Changed counts roll, counting up, also while a capsule stands in for the subtitle.
    std::string text = subtitle();
    if (subtitle_->text() != text) subtitle_->set(text, 1e4, statusShownOnce_ && !subtitle_->text().empty());
    accessibility::label(*subtitleLine_, text);
    if (statusShownOnce_ && status == shownStatus_) return;
    shownStatus_ = status;
    if (!status) {
        capsule_ = nullptr;
        swapStatus(subtitleLine_, false);
        return;
    }
    using SK = ProjectsStatusLine::Status::Kind;
    auto& areas = workspace_.areas();
    auto* capsule = tw::box(Gtk::Orientation::HORIZONTAL, 7, {"vesk-status-capsule"});
    capsule->set_valign(Gtk::Align::CENTER);
    switch (status->kind) {
    case SK::confirmation: {
        const auto& confirmation = *status->confirmation;
        bool arranged = std::holds_alternative<ProjectAreasModel::Confirmation::Arranged>(confirmation.kind);
        if (arranged) capsule->append(*Gtk::make_managed<ActivityGlyph>(13, false));
        else capsule->append(*tw::symbol("checkmark", 11, {"ok"}));
        capsule->append(*tw::label(ps::confirmationText(confirmation.kind), {"ink"}));
        if (confirmation.canUndo) {
            capsule->append(*statusButton("Undo", [&areas] { areas.undo(); }));
            auto* hint = tw::label(keys(U'z', {KeyCombo::Modifier::command}), {"keys", "ink3"});
            hint->set_margin_end(4);
            capsule->append(*hint);
        }
        break;
    }
    case SK::arranging:
        capsule->append(*Gtk::make_managed<ActivityGlyph>(13, false));
        capsule->append(*tw::label(ps::arrangingText(status->count), {"ink"}));
        capsule->append(*statusButton("Cancel", [&areas] { areas.cancel(); }));
        break;
    case SK::ready:
        capsule->append(*Gtk::make_managed<ActivityGlyph>(13, false));
        capsule->append(*tw::label("A new arrangement is ready.", {"ink"}));
        capsule->append(*statusButton("Show", [&areas] { areas.showPending(); }));
        capsule->append(*statusButton("Keep this one", [&areas] { areas.keepCurrent(); }));
        break;
    case SK::failure:
        capsule->append(*tw::symbol("exclamationmark.circle", 12, {"bad"}));
        capsule->append(*tw::label(status->message, {"ink"}));
        if (status->signIn) {
            capsule->append(*statusButton("Open Settings", life_.guard([this] { openAgentSettings(); })));
        } else {
            capsule->append(*statusButton("Try again", [&areas] { areas.retry(); }));
        }
        break;
    }
    auto* shifted = Gtk::make_managed<ShiftedAcross>(*capsule);
    shifted->set_halign(Gtk::Align::START);
    shifted->set_valign(Gtk::Align::CENTER);
    statusStage_.add_overlay(*shifted);
    statusStage_.set_measure_overlay(*shifted, true);
    capsule_ = shifted;
    swapStatus(shifted, true);
}

// With the swap; what was shown at first is simply there.
void ProjectsView::swapStatus(Gtk::Widget* next, bool nextSlides) {
    double now = VeskFade::now();
    bool first = !statusShownOnce_;
    statusShownOnce_ = true;
    for (auto& each : statusFades_) {
        if (each.widget == next || each.leaving) continue;
        each.leaving = true;
        each.widget->set_can_target(false);
        each.fade.set(0, VeskMotion::swap, now);
    }
    auto found = std::find_if(statusFades_.begin(), statusFades_.end(), [next](const StatusFade& f) { return f.widget == next; });
    if (found == statusFades_.end()) {
        statusFades_.push_back({next, nextSlides, false, VeskFade(first ? 1 : 0)});
        found = std::prev(statusFades_.end());
    }
    found->leaving = false;
    next->set_visible(true);
    next->set_can_target(true);
    found->fade.set(1, VeskMotion::swap, now);
    statusFrame();
    if (!statusTick_.running() && std::any_of(statusFades_.begin(), statusFades_.end(),
                                              [now](const StatusFade& f) { return f.fade.moving(now); })) {
        statusTick_.start(statusStage_, [this](const Glib::RefPtr<Gdk::FrameClock>&) {
            statusFrame();
            if (!statusFades_.empty() && std::any_of(statusFades_.begin(), statusFades_.end(), [](const StatusFade& f) { return f.fade.moving(VeskFade::now()); }))
                return true;
            statusTick_.stop();
            return false;
        });
    }
}

// Fades and slides; a capsule that has faded out goes, the subtitle only hides.
void ProjectsView::statusFrame() {
    double now = VeskFade::now();
    bool slide = !DesignSystem::shared().reduceMotion();
    for (auto it = statusFades_.begin(); it != statusFades_.end();) {
        double level = std::clamp(it->fade.level(now), 0.0, 1.0);
        it->widget->set_opacity(level);
        if (auto* shifted = dynamic_cast<ShiftedAcross*>(it->widget)) shifted->setShift(slide ? -4 * (1 - level) : 0);
        if (!it->leaving || it->fade.moving(now)) {
            ++it;
            continue;
        }
        if (it->widget == subtitleLine_) {
            subtitleLine_->set_visible(false);
        } else {
            statusStage_.remove_overlay(*it->widget);
        }
        it = statusFades_.erase(it);
    }
}

std::vector<Gtk::Widget*> ProjectsView::statusShown() const {
    std::vector<Gtk::Widget*> shown;
    for (const auto& each : statusFades_) shown.push_back(each.widget);
    return shown;
}

void ProjectsView::openAgentSettings() {
    workspace_.preferences().set("VeskSettingsPane", std::string("agents"));
    activate_action("app.settings");
}

void ProjectsView::addFolder() {
    if (options_.addFolder) options_.addFolder();
}

namespace {

// The arranging notice stands on a moving brass sheen, clipped to its rounded rectangle.
Gtk::Widget* behindSweep(Gtk::Widget& notice) {
    auto* stack = Gtk::make_managed<Gtk::Overlay>();
    stack->set_child(notice);
    auto* sweep = Gtk::make_managed<BrassSweep>();
    sweep->set_opacity(0.6);
    sweep->set_can_target(false);
    stack->add_overlay(*sweep);
    // Drawn first: under the notice's content, over its plain fill.
    sweep->insert_before(*stack, notice);
    notice.add_css_class("on-sweep");
    stack->add_css_class("vesk-notice-sweep");
    stack->set_overflow(Gtk::Overflow::HIDDEN);
    stack->set_margin_top(notice.get_margin_top());
    stack->set_margin_bottom(notice.get_margin_bottom());
    notice.set_margin_top(0);
    notice.set_margin_bottom(0);
    return stack;
}

}  // namespace

void ProjectsView::refreshNotice() {
    tw::clear(noticeSlot_);
    auto& screen = workspace_.projectsScreen();
    if (screen.mode.get() == Mode::list) return;
    auto& areas = workspace_.areas();
    if (auto kind = notice()) {
        using NK = ps::NoticeKind::Kind;
        auto* row = tw::box(Gtk::Orientation::HORIZONTAL, 10, {"vesk-notice"});
        row->set_margin_top(8);
        row->set_margin_bottom(8);
        switch (kind->kind) {
        case NK::arranging:
            row->append(*Gtk::make_managed<ActivityGlyph>(15, false));
            row->append(*tw::label(ps::arrangingText(kind->count), {"text", "strong", "ink"}));
            row->append(*tw::label("Send tasks and open projects while this runs.", {"secondary", "ink3"}));
            row->append(*tw::spacer(8));
            row->append(*textButton("Cancel", Kind::quiet, ButtonSize::regular, [&areas] { areas.cancel(); }));
            break;
        case NK::blocked: {
            row->append(*tw::symbol("lock", 13, {"ink3"}));
            row->append(*tw::label(ps::blockedText(kind->count), {"text", "ink"}, 2));
            break;
        }
        case NK::signIn:
            row->append(*tw::symbol("key", 13, {"ink3"}));
            row->append(*tw::label(ProjectAreasModel::kSignIn, {"text", "ink"}));
            row->append(*tw::spacer(8));
            row->append(*textButton("Open Settings", Kind::secondary, ButtonSize::small, life_.guard([this] { openAgentSettings(); })));
            break;
        case NK::failed: {
            row->append(*tw::symbol("exclamationmark.circle", 14, {"bad"}));
            // The failure's own sentence, across the room the row has.
            auto* message =
                tw::label(areas.failure.get() ? areas.failure.get()->message : ProjectAreasModel::kCouldNotArrange,
                          {"text", "ink"}, 2);
            message->set_hexpand(true);
            row->append(*message);
            row->append(*tw::spacer(8));
            row->append(*textButton("Try again", Kind::secondary, ButtonSize::small, [&areas] { areas.retry(); }));
            break;
        }
        }
        if (kind->kind == NK::arranging) {
            noticeSlot_.append(*behindSweep(*row));
            return;
        }
        noticeSlot_.append(*row);
        return;
    }
    const auto& found = currentMatches();
    if (found && found->empty()) {
        auto* row = tw::box(Gtk::Orientation::HORIZONTAL, 10, {"vesk-no-match"});
        row->set_margin_top(4);
        row->set_margin_bottom(4);
        row->append(*tw::label(ps::noMatchText(screen.query.get()), {"text", "ink"}));
        row->append(*tw::spacer(8));
        row->append(*textButton("Clear search", Kind::secondary, ButtonSize::small, [&screen] { screen.query.set(""); }));
        row->append(*textButton("Add folder", Kind::quiet, ButtonSize::small, life_.guard([this] { addFolder(); })));
        noticeSlot_.append(*row);
    }
}

void ProjectsView::refreshContent() {
    auto& screen = workspace_.projectsScreen();
    const auto& found = currentMatches();
    if (matchCount_) {
        std::optional<std::size_t> count;
        if (found) count = found->size();
        matchCount_->set_text(ps::matchCountText(count).value_or(""));
        matchCount_->set_visible(count.has_value());
        refreshFindHint();
    }
    if (list_ && shownListInputs_ == listInputs_ && screen.mode.get() == Mode::list) {
        // Only the route or the query changed: the cards stay, their marks follow.
        std::optional<std::set<std::string>> matched;
        if (found) {
            matched.emplace();
            for (const auto& [id, match] : *found) matched->insert(id);
        }
        list_->mark(screen.routePreview.get(), std::move(matched));
        return;
    }
    auto listed = nodes();
    std::string kind;
    if (listed.empty()) {
        const auto& library = workspace_.projectLibrary();
        kind = library.isRefreshing.get() || !library.lastIndexed.get() ? "finding" : "empty";
    } else {
        kind = screen.mode.get() == Mode::map ? "map" : "list";
    }
    if (kind != shownContent_) {
        // Only a change of mode swaps the map and the list.
        bool morph = (shownContent_ == "map" && kind == "list") || (shownContent_ == "list" && kind == "map");
        shownContent_ = kind;
        showContent(nullptr, morph);
        list_ = nullptr;
        map_ = nullptr;
        routeLayer_ = nullptr;
        lendCardFrames(false);
        if (kind == "finding" || kind == "empty") {
            auto* empty = tw::box(Gtk::Orientation::VERTICAL, 14, {"vesk-empty-projects"});
            empty->set_valign(Gtk::Align::CENTER);
            empty->set_halign(Gtk::Align::CENTER);
            empty->set_vexpand(true);
            empty->set_margin_bottom(60);
            if (kind == "finding") {
                empty->append(*skeleton());
            } else {
                auto* text = tw::label(ps::kEmptyText, {"text", "ink2"}, 0);
                text->set_justify(Gtk::Justification::CENTER);
                text->set_max_width_chars(60);
                empty->append(*text);
                auto* add = textButton("Add folder", Kind::secondary, ButtonSize::regular, life_.guard([this] { addFolder(); }));
                add->set_halign(Gtk::Align::CENTER);
                empty->append(*add);
            }
            showContent(empty, false);
        } else if (kind == "map") {
            map_ = makeMap();
            auto* overlay = Gtk::make_managed<Gtk::Overlay>();
            overlay->set_vexpand(true);
            overlay->set_child(*map_);
            // The map fades out at the edges with more map behind them.
            auto* fades = Gtk::make_managed<EdgeFades>();
            overlay->add_overlay(*fades);
            auto follow = [map = map_, fades] { fades->setSides(EdgeFades::sides(map->viewport().bounds, map->documentSize())); };
            map_->signalViewportChanged().connect(sigc::track_obj(follow, *fades, *map_));
            mapModel_->scene.changed().connect(sigc::track_obj(follow, *fades, *map_));
            routeLayer_ = Gtk::make_managed<RouteLineLayer>(*mapModel_, workspace_.projectsScreen(), *map_);
            overlay->add_overlay(*routeLayer_);
            showContent(overlay, true);
            auto alive = life_.watch();
            after_frame::once(*this, [this, alive] {
                if (!alive.isOver()) placeRouteStart();
            });
            lendCardFrames(true);
            refreshMapMarks();
        } else {
            ProjectList::Actions actions;
            actions.open = [this](const std::string& id) {
                if (auto* clicked = project(id)) workspace_.clickProject(*clicked);
            };
            actions.openAtWork = [this](const ProjectNode& node) {
                if (node.liveThread) {
                    workspace_.showThread(*node.liveThread, node.live && node.live->kind == ProjectLive::Kind::needsYou);
                } else if (auto* opened = project(node.id)) {
                    workspace_.openProject(*opened);
                }
            };
            actions.newTask = [this](const std::string& id) {
                if (auto* target = project(id)) workspace_.newTask(*target);
            };
            actions.changeOrder = [this](ps::EarlierOrder next) {
                workspace_.preferences().set(ps::kEarlierOrderKey, ps::storedValue(next));
            };
            actions.menu = [this](const std::string& id) { return projectMenu(id); };
            list_ = Gtk::make_managed<ProjectList>(std::move(actions));
            shownListInputs_.reset();
            auto* overlay = Gtk::make_managed<Gtk::Overlay>();
            overlay->set_vexpand(true);
            overlay->set_child(*list_);
            // The list fades out over its last 40 points.
            auto* fade = Gtk::make_managed<EdgeFades>();
            fade->setSides({.bottom = true});
            overlay->add_overlay(*fade);
            showContent(overlay, true);
        }
    }
    if (list_) {
        shownListInputs_ = listInputs_;
        ProjectList::Input input;
        // The map model's nodes, in the workspace's project order.
        const auto& built = mapModel_->nodes.get();
        for (const auto& each : listed) {
            if (auto node = built.find(each.id); node != built.end()) input.nodes.push_back(node->second);
        }
        input.route = screen.routePreview.get();
        if (found) {
            input.matches.emplace();
            for (const auto& [id, match] : *found) input.matches->insert(id);
        }
        input.areas = workspace_.areas().file.get().areas;
        input.order = ps::earlierOrder(workspace_.preferences().get<std::string>(ps::kEarlierOrderKey, "newest"));
        list_->update(std::move(input));
    }
}

VeskSegmented* ProjectsView::modeSwitch() const { return modeSwitch_->get_visible() ? modeSwitch_ : modeIcons_; }

bool ProjectsView::openOnlyMatch() {
    const auto& found = currentMatches();
    if (!found || found->size() != 1) return false;
    const AgentProject* only = project(found->begin()->first);
    if (!only) return false;
    workspace_.openProject(*only);
    return true;
}

void ProjectsView::refreshFindHint() {
    if (findHint_) findHint_->set_visible(!matchCount_->get_visible() && !findField_->input().has_focus());
}

void ProjectsView::focusFindField() {
    if (!findField_) return;
    // The field shows once the header knows its width; until then the request waits.
    if (!widthClass_) {
        findFocusWaiting_ = true;
        return;
    }
    if (!findFrame_->get_visible()) return;
    findField_->input().grab_focus();
    // On the next turn, so that typing replaces the previous query.
    deferred_.disconnect();
    deferred_ = main_loop::soon([this] {
        if (findField_) findField_->input().select_region(0, -1);
    });
}

void ProjectsView::allocated(int width) {
    if (width == width_ || life_.isOver()) return;
    width_ = width;
    // After this pass: what the width shows changes sizes.
    widthFollow_.disconnect();
    widthFollow_ = main_loop::soon([this] { followWidth(width_); });
}

// The title clears leading window buttons over the view; the controls clear trailing ones.
void ProjectsView::followRoom() {
    double leading = options_.leadingRoom ? options_.leadingRoom() : 0;
    double trailing = options_.trailingRoom ? options_.trailingRoom() : 0;
    double inset = leading > 0 ? std::max(leading, ps::kSideInset) : ps::kSideInset;
    titleRow_->set_margin_start(static_cast<int>(inset - ps::kSideInset));
    controls_.set_margin_end(static_cast<int>(std::max(trailing, 0.0)));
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
    auto& flight = workspace_.composer().flight;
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

void ProjectsView::followWidth(int width) {
    followRoom();
    placeRouteStart();
    auto fieldWidth = ps::findFieldWidth(width);
    int widthClass = !fieldWidth ? 0 : ps::showsModeTitles(width) ? 2 : 1;
    if (widthClass_ == widthClass) return;
    widthClass_ = widthClass;
    findFrame_->set_visible(fieldWidth.has_value());
    modeSwitch_->set_visible(widthClass == 2);
    modeIcons_->set_visible(widthClass != 2);
    if (fieldWidth) {
        // The frame's 10 pt side padding lies outside the content the cap limits.
        findFrame_->set_layout_manager(WidthCap::create(static_cast<int>(*fieldWidth) - 20));
        findFrame_->set_size_request(static_cast<int>(*fieldWidth), 30);
    }
    if (std::exchange(findFocusWaiting_, false)) focusFindField();
}

Glib::RefPtr<Gio::MenuModel> ProjectsView::projectMenu(const std::string& id) const {
    const AgentProject* found = project(id);
    if (!found) return Gio::Menu::create();
    auto target = Glib::Variant<Glib::ustring>::create(id);
    auto item = [&](const std::string& title, const char* action) {
        auto made = Gio::MenuItem::create(title, "");
        made->set_action_and_target(std::string("projects.") + action, target);
        return made;
    };
    auto menu = Gio::Menu::create();
    auto first = Gio::Menu::create();
    first->append_item(item("New task here", "new-task"));
    first->append_item(item("Open", "open"));
    const auto& areas = workspace_.areas().file.get().areas;
    if (!areas.empty()) {
        std::optional<std::string> current;
        for (const auto& area : areas) {
            if (std::find(area.projectIDs.begin(), area.projectIDs.end(), id) != area.projectIDs.end()) {
                current = area.id;
                break;
            }
        }
        auto move = Gio::Menu::create();
        auto choices = Gio::Menu::create();
        for (const auto& area : areas) {
            if (area.id == current) continue;
            auto made = Gio::MenuItem::create(menu_label::verbatim(area.name), "");
            made->set_action_and_target("projects.move",
                                        Glib::Variant<std::vector<Glib::ustring>>::create({id, area.id}));
            choices->append_item(made);
        }
        move->append_section(choices);
        auto fresh = Gio::Menu::create();
        fresh->append_item(item("New area\u2026", "new-area"));
        move->append_section(fresh);
        first->append_submenu("Move to area", move);
    }
    menu->append_section(first);
    auto desk = Gio::Menu::create();
    desk->append_item(item("Open in Files", "open-files"));
    desk->append_item(item("Open in a terminal", "open-terminal"));
    desk->append_item(item("Copy path", "copy-path"));
    auto colours = Gio::Menu::create();
    auto pigments = Gio::Menu::create();
    for (auto pigment : allSealPigments) {
        auto made = Gio::MenuItem::create(wall_menus::pigmentTitle(pigment), "");
        made->set_action_and_target("projects.colour",
                                    Glib::Variant<std::vector<Glib::ustring>>::create({id, pigmentName(pigment)}));
        pigments->append_item(made);
    }
    colours->append_section(pigments);
    auto automatic = Gio::Menu::create();
    automatic->append_item(item("Automatic", "automatic"));
    colours->append_section(automatic);
    desk->append_submenu("Colour", colours);
    menu->append_section(desk);
    auto last = Gio::Menu::create();
    last->append_item(item("Hide from Projects", "hide"));
    menu->append_section(last);
    return menu;
}

void ProjectsView::installMenuActions() {
    auto group = Gio::SimpleActionGroup::create();
    auto byID = [&](const char* name, std::function<void(const AgentProject&)> act) {
        group->add_action_with_parameter(name, Glib::VARIANT_TYPE_STRING, [this, act](const Glib::VariantBase& value) {
            auto id = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get();
            if (auto* found = project(id)) act(*found);
        });
    };
    auto pair = [&](const char* name, std::function<void(const AgentProject&, const std::string&)> act) {
        group->add_action_with_parameter(name, Glib::VARIANT_TYPE_STRING_ARRAY, [this, act](const Glib::VariantBase& value) {
            auto parts = Glib::VariantBase::cast_dynamic<Glib::Variant<std::vector<Glib::ustring>>>(value).get();
            if (parts.size() != 2) return;
            if (auto* found = project(parts[0])) act(*found, parts[1]);
        });
    };
    auto& workspace = workspace_;
    byID("new-task", [&workspace](const AgentProject& p) { workspace.newTask(p); });
    byID("open", [&workspace](const AgentProject& p) { workspace.openProject(p); });
    byID("new-area", [this](const AgentProject& p) { newArea(p.path); });
    byID("open-files", [](const AgentProject& p) { desktop_folder::showInFiles(p.path); });
    byID("open-terminal", [](const AgentProject& p) { WorkspaceModel::openInTerminal(p); });
    byID("copy-path", [this](const AgentProject& p) { get_clipboard()->set_text(p.path); });
    byID("automatic", [&workspace](const AgentProject& p) {
        AreasFile file = workspace.areas().file.get();
        file.colors.erase(p.path);
        workspace.areas().replace(std::move(file));
    });
    byID("hide", [&workspace](const AgentProject& p) { workspace.areas().hide(p.path); });
    pair("move", [this](const AgentProject& p, const std::string& area) { move(p.path, area); });
    pair("colour", [&workspace](const AgentProject& p, const std::string& pigment) {
        workspace.areas().setColor(pigmentNamed(pigment), p.path);
    });
    auto& areas = workspace_.areas();
    auto text = [](const Glib::VariantBase& value) {
        return Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get().raw();
    };
    group->add_action_with_parameter("rename-area", Glib::VARIANT_TYPE_STRING, [&workspace, text](const Glib::VariantBase& value) {
        workspace.projectsScreen().renamingArea.set(text(value));
    });
    group->add_action_with_parameter("tidy-area", Glib::VARIANT_TYPE_STRING,
                                     [&areas, text](const Glib::VariantBase& value) { areas.tidy(text(value)); });
    group->add_action_with_parameter("merge-area", Glib::VARIANT_TYPE_STRING_ARRAY, [&areas](const Glib::VariantBase& value) {
        auto parts = Glib::VariantBase::cast_dynamic<Glib::Variant<std::vector<Glib::ustring>>>(value).get();
        if (parts.size() == 2) areas.merge(parts[0], parts[1]);
    });
    group->add_action("new-empty-area", [this] { newArea(std::nullopt); });
    group->add_action("rearrange", [&areas] { areas.arrange(ProjectAreasModel::Reason::manual); });
    insert_action_group("projects", group);
}

}  // namespace vesk
