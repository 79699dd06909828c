#include "ui/tray/at_work_tray.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <gdkmm/clipboard.h>
#include <giomm/menu.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/gestureclick.h>

#include "core/atwork/at_work_wording.h"
#include "core/base/main_loop.h"
#include "core/base/next_turn.h"
#include "core/base/published.h"
#include "core/commands/key_combo.h"
#include "core/composer/composer_model.h"
#include "core/desktop/desktop_folder.h"
#include "core/projects/project_library.h"
#include "core/routing/project_router.h"
#include "core/threads/agent_hub.h"
#include "core/threads/threads_navigator.h"
#include "core/workspace/task_dispatch.h"
#include "ui/design/accessibility.h"
#include "ui/design/agent_mark.h"
#include "ui/design/children.h"
#include "ui/design/context_menu.h"
#include "ui/design/controls.h"
#include "ui/design/counting_label.h"
#include "ui/design/design_system.h"
#include "ui/design/layouts.h"
#include "ui/design/menu_label.h"
#include "ui/design/text_scale.h"
#include "ui/design/wall_drawing.h"
#include "ui/rail/task_seals.h"
#include "ui/tray/tray_style.h"

namespace vesk {
namespace {

using Kind = AtWorkRow::State::Kind;
using tray_rules::MenuItem;
using Tone = tray_rules::StatusSegment::Tone;

constexpr double kSealSize = 18, kSealRadius = 7;

std::string undoKeys() { return KeyCombo('z', {KeyCombo::Modifier::command}).description(); }

Gtk::Label* line(const std::string& text, const Pango::FontDescription& font, const std::string& style, bool digits = false) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    vesk_font::setOn(*label, font, digits);
    label->set_single_line_mode(true);
    label->set_xalign(0);
    if (!style.empty()) label->add_css_class(style);
    return label;
}

Gtk::Label* eyebrow() {
    auto* label = line("At work", vesk_font::eyebrow(12.5, VeskChromeType::serif), "vesk-tray-ink3");
    accessibility::hide(*label);
    return label;
}

void place(Gtk::Widget& child, double x, double y, double width, double height) {
    int minimum = 0, natural = 0, b1 = 0, b2 = 0;
    child.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, b1, b2);
    int w = std::max(static_cast<int>(std::lround(width)), 0);
    child.measure(Gtk::Orientation::VERTICAL, w, minimum, natural, b1, b2);
    int h = std::max(static_cast<int>(std::lround(height)), minimum);
    child.size_allocate(Gtk::Allocation(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), w, h), -1);
}

std::string toneClass(Tone tone) {
    switch (tone) {
        case Tone::plain: return "";
        case Tone::needsYou: return "vesk-tray-needs-you";
        case Tone::ok: return "vesk-tray-ok";
        case Tone::bad: return "vesk-tray-bad";
        case Tone::strong: return "vesk-tray-strong";
    }
    return "";
}

std::string actionName(MenuItem item) {
    switch (item) {
        case MenuItem::openThread: return "open";
        case MenuItem::openFullThread: return "full";
        case MenuItem::undoSend: return "undo";
        case MenuItem::sendElsewhere: return "elsewhere";
        case MenuItem::stop: return "stop";
        case MenuItem::tryAgain:
            return "again";
        case MenuItem::copySummary: return "copy";
        case MenuItem::showInFiles: return "show";
    }
    return "";
}

}  // namespace

// The lifted mark.

LiftedMark::LiftedMark(Gtk::Widget& mark) : Glib::ObjectBase("VeskLiftedMark"), mark_(mark) {
    mark_.set_parent(*this);
    set_valign(Gtk::Align::CENTER);
}

double LiftedMark::popScale(double t) {
    constexpr double up = 0.08, back = 0.32, peak = 1.14;
    if (t <= 0) return 1;
    if (t < up) {
        double p = t / up;  // cubic ease in and out
        double eased = p < 0.5 ? 4 * p * p * p : 1 - std::pow(-2 * p + 2, 3) / 2;
        return 1 + (peak - 1) * eased;
    }
    if (t >= up + back) return 1;
    constexpr VeskAnimation spring{VeskAnimation::Curve::spring, 0, 0.24, 0.55};
    return peak + (1 - peak) * spring.progress(t - up);
}

void LiftedMark::pop() {
    popStart_ = VeskFade::now();
    tick_.startIfIdle(*this, [this](const Glib::RefPtr<Gdk::FrameClock>&) {
        queue_allocate();
        return popping();
    });
}

bool LiftedMark::popping() const { return popStart_ >= 0 && VeskFade::now() - popStart_ < 0.4; }

double LiftedMark::scale() const { return popStart_ < 0 ? 1 : popScale(VeskFade::now() - popStart_); }

void LiftedMark::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                               int& naturalBaseline) const {
    mark_.measure(orientation, forSize, minimum, natural, minimumBaseline, naturalBaseline);
    minimumBaseline = naturalBaseline = -1;
}

void LiftedMark::size_allocate_vfunc(int width, int height, int) {
    const double s = scale();
    graphene_point_t centre = GRAPHENE_POINT_INIT(width / 2.0f, static_cast<float>(height / 2.0 - markLift));
    graphene_point_t corner = GRAPHENE_POINT_INIT(-width / 2.0f, -height / 2.0f);
    GskTransform* transform = gsk_transform_translate(nullptr, &centre);
    transform = gsk_transform_scale(transform, static_cast<float>(s), static_cast<float>(s));
    transform = gsk_transform_translate(transform, &corner);
    gtk_widget_allocate(mark_.gobj(), width, height, -1, transform);  // takes the transform
}

// A row.

AtWorkTrayRow::AtWorkTrayRow(const AtWorkRow& row, const Facts& facts, Actions actions)
    : Glib::ObjectBase("VeskAtWorkTrayRow"),
      Gtk::Box(Gtk::Orientation::HORIZONTAL, 11),
      row_(row),
      facts_(facts),
      actions_(std::move(actions)) {
    add_css_class("vesk-tray-row");
    add_css_class("vesk-focusable");
    set_focusable(true);
    set_margin_start(0);
    set_size_request(-1, static_cast<int>(tray_rules::kRowHeight));
    g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_BUTTON, nullptr);
    build();

    auto click = Gtk::GestureClick::create();
    click->set_button(GDK_BUTTON_PRIMARY);
    click->signal_released().connect([this](int, double, double) { activate(); });
    add_controller(click);
    vesk_controls::activateOnKeys(*this, [this] { activate(); });
    fadeOnHover(*this, hover_, hoverTick_);
    context_menu::attach(*this, [this] { return actions_.menu(row_.id); });
    showRow();
}

void AtWorkTrayRow::release() {
    elapsedTimer_.cancel();
    hoverTick_.stop();
    glowTick_.stop();
}

void AtWorkTrayRow::build() {
    children::unparentAll(*this);
    markWidget_ = Gtk::make_managed<AgentMark>(AgentMark::Options{.provider = row_.agent,
                                                                  .model = row_.model,
                                                                  .size = 22,
                                                                  .state = sealStateOf(row_),
                                                                  .onWall = true,
                                                                  .surface = VeskColor{VeskColor::Token::wall},
                                                                  .flickerToken = row_.eventCount,
                                                                  .caption = true,
                                                                  .spoken = false});
    lifted_ = Gtk::make_managed<LiftedMark>(*markWidget_);
    lifted_->set_margin_start(9);
    accessibility::hide(*lifted_);
    append(*lifted_);

    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 1);
    text->set_valign(Gtk::Align::CENTER);
    text->set_hexpand(true);
    text->set_margin_end(8);
    auto* titleLine = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    titleLine->set_size_request(-1, 18);
    title_ = line("", vesk_font::system(12.5, Pango::Weight::SEMIBOLD), "vesk-tray-ink");
    title_->set_ellipsize(Pango::EllipsizeMode::END);
    title_->set_hexpand(true);
    title_->set_valign(Gtk::Align::BASELINE);
    elapsed_ = line("", vesk_font::system(11, Pango::Weight::MEDIUM), "vesk-tray-ink3", true);
    elapsed_->set_valign(Gtk::Align::BASELINE);
    titleLine->append(*title_);
    titleLine->append(*elapsed_);
    text->append(*titleLine);

    auto* statusLine = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    statusLine->set_size_request(-1, 16);
    status_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
    status_->set_overflow(Gtk::Overflow::HIDDEN);
    status_->set_hexpand(false);
    statusLine->append(*status_);
    undo_ = Gtk::make_managed<Gtk::Button>();
    undo_->set_child(*line("Undo " + undoKeys(), vesk_font::system(11.5), "vesk-tray-ink2"));
    undo_->add_css_class("vesk-tray-undo");
    vesk_controls::veskPlainButton(*undo_, {9, true});
    undo_->set_tooltip_text("Undo send  " + undoKeys());
    accessibility::label(*undo_, "Undo send");
    undo_->signal_clicked().connect([this] {
        if (actions_.undo) actions_.undo();
    });
    statusLine->append(*undo_);
    text->append(*statusLine);
    accessibility::hide(*titleLine);
    accessibility::hide(*status_);
    append(*text);
}

void AtWorkTrayRow::update(const AtWorkRow& row, const Facts& facts) {
    const auto before = facts_.landing;
    const bool rebuilt = row.agent != row_.agent || row.model != row_.model;
    row_ = row;
    facts_ = facts;
    if (rebuilt) {
        build();
    } else {
        markWidget_->setState(sealStateOf(row_));
        markWidget_->setFlickerToken(row_.eventCount);
    }
    showRow();
    greet(before);
}

// A landing that arrives while the row is drawn pops its mark, or lights the glow without motion.
void AtWorkTrayRow::greet(const std::optional<SendFlightCenter::Landing>& before) {
    const auto& landing = facts_.landing;
    if (!landing || (before && before->id == landing->id)) return;
    if (!landing->reduceMotion) {
        lifted_->pop();
        return;
    }
    glow_.set(1, std::nullopt, VeskFade::now());
    glow_.set(0, VeskAnimation{VeskAnimation::Curve::easeOut, 0.6}, VeskFade::now());
    whileMoving(*this, glowTick_, glow_, [this] { queue_draw(); });
    queue_draw();
}

void AtWorkTrayRow::showRow() {
    set_opacity(facts_.held ? 0 : 1);
    title_->set_text(row_.title);
    children::unparentAll(*status_);
    for (const auto& segment : tray_rules::styledStatus(row_, facts_.undoable)) {
        const bool strong = segment.tone == Tone::strong;
        auto* piece = line(segment.text, vesk_font::system(11.5, strong ? Pango::Weight::SEMIBOLD : Pango::Weight::NORMAL),
                           segment.tone == Tone::plain ? "vesk-tray-ink2" : toneClass(segment.tone));
        piece->set_ellipsize(segment.tone == Tone::plain ? Pango::EllipsizeMode::END : Pango::EllipsizeMode::NONE);
        status_->append(*piece);
    }
    undo_->set_visible(facts_.undoable && row_.state.kind == Kind::starting);
    set_tooltip_text(tray_rules::rowHelp(row_));
    std::string spoken = AtWorkRowView::spokenLabel(row_, vesk::now());
    if (facts_.undoable) spoken += ", Undo with " + undoKeys();
    accessibility::label(*this, spoken);
    showElapsed();
    queue_draw();
}

std::string AtWorkTrayRow::statusText() const {
    std::string out;
    for (auto* child = status_->get_first_child(); child; child = child->get_next_sibling()) {
        if (auto* label = dynamic_cast<Gtk::Label*>(child)) out += label->get_text();
    }
    return out;
}

std::string AtWorkTrayRow::elapsedText() const { return elapsed_->get_visible() ? std::string(elapsed_->get_text()) : ""; }

void AtWorkTrayRow::showElapsed() {
    const bool running = row_.state.isAtWork();
    elapsed_->set_visible(running);
    elapsedTimer_.cancel();
    if (!running) return;
    elapsed_->set_text(AtWorkModel::elapsed(unixSeconds(vesk::now()) - unixSeconds(row_.startedAt)));
    scheduleElapsed();
}

// Ticks on the whole seconds counted from the row's start.
void AtWorkTrayRow::scheduleElapsed() {
    double since = unixSeconds(vesk::now()) - unixSeconds(row_.startedAt);
    double toNext = since < 0 ? -since : 1 - std::fmod(since, 1.0);
    auto delay = static_cast<unsigned>(std::clamp(std::ceil(toNext * 1000), 1.0, 1000.0));
    elapsedTimer_.once(std::chrono::milliseconds(delay), [this] {
        elapsed_->set_text(AtWorkModel::elapsed(unixSeconds(vesk::now()) - unixSeconds(row_.startedAt)));
        scheduleElapsed();
    });
}

void AtWorkTrayRow::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    const double w = get_width(), h = get_height();
    double hovered = std::max(facts_.open ? 1.0 : 0.0, hover_.level(VeskFade::now()));
    if (hovered > 0) {
        VeskRGBA fill = wall_drawing::colour(*this, {VeskColor::Token::wallHover});
        fill.alpha *= hovered;
        wall_drawing::fill(snapshot, 0, 0, w, h, 9, fill);
    }
    double glow = glow_.level(VeskFade::now());
    if (glow > 0) {
        VeskRGBA brass = wall_drawing::colour(*this, {VeskColor::Token::brassOnWall});
        brass.alpha *= 0.2 * glow;
        wall_drawing::fill(snapshot, 0, 0, w, h, 9, brass);
    }
    Gtk::Box::snapshot_vfunc(snapshot);
}

// The folded line.

FoldedTrayLine::FoldedTrayLine() : Glib::ObjectBase("VeskFoldedTrayLine") {
    g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_GROUP, nullptr);
    atWork_ = eyebrow();
    atWork_->set_parent(*this);
    count_ = line("", vesk_font::system(11), "vesk-tray-ink3", true);
    accessibility::hide(*count_);
    count_->set_parent(*this);
}

FoldedTrayLine::~FoldedTrayLine() = default;

void FoldedTrayLine::setRows(const std::vector<AtWorkRow>& rows, std::function<void(const std::string&)> open) {
    for (auto* seal : seals_) seal->unparent();
    seals_.clear();
    rows_ = static_cast<int>(rows.size());
    count_->set_text(std::to_string(tray_rules::atWork(rows)));
    const Date now = vesk::now();
    for (int i = 0; i < std::min(rows_, tray_rules::kMostSeals); ++i) {
        const AtWorkRow& row = rows[static_cast<std::size_t>(i)];
        auto* seal = taskSealButton(row, kSealSize, kSealRadius, now);
        seal->signal_clicked().connect([open, id = row.id] { open(id); });
        seal->insert_before(*this, *count_);
        seals_.push_back(seal);
    }
    queue_allocate();
}

std::vector<Gtk::Button*> FoldedTrayLine::shownSeals() const {
    return {seals_.begin(), seals_.begin() + std::min<std::size_t>(static_cast<std::size_t>(shown_), seals_.size())};
}

void FoldedTrayLine::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural, int& minimumBaseline,
                                   int& naturalBaseline) const {
    minimum = 0;
    natural = orientation == Gtk::Orientation::VERTICAL ? static_cast<int>(tray_rules::kCollapsedHeight) : 0;
    minimumBaseline = naturalBaseline = -1;
}

void FoldedTrayLine::size_allocate_vfunc(int width, int height, int) {
    const double atWork = naturalWidth(*atWork_), count = naturalWidth(*count_);
    const double seal = seals_.empty() ? 0 : naturalWidth(*seals_.front());
    shown_ = tray_rules::foldedSeals(rows_, {static_cast<double>(width), atWork, seal, count});
    place(*atWork_, 10, 0, atWork, height);
    double x = 10 + atWork + 10;
    for (int i = 0; i < static_cast<int>(seals_.size()); ++i) {
        Gtk::Button* button = seals_[static_cast<std::size_t>(i)];
        button->set_child_visible(i < shown_);
        if (i >= shown_) continue;
        int minimum = 0, natural = 0, b1 = 0, b2 = 0;
        button->measure(Gtk::Orientation::VERTICAL, -1, minimum, natural, b1, b2);
        place(*button, x, (height - natural) / 2.0, seal, natural);
        x += seal + 8;
    }
    place(*count_, width - 10 - count, 0, count, height);
}

// The tray.

AtWorkTray::AtWorkTray(TrayServices shared, BrowserModel& browser)
    : Glib::ObjectBase("VeskAtWorkTray"),
      shared_(std::move(shared)),
      model_(shared_.model),
      hub_(shared_.hub),
      browser_(browser),
      flight_(shared_.composer.flight) {
    tray_style::install();
    add_css_class("vesk-at-work-tray");
    g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_GROUP, nullptr);
    set_overflow(Gtk::Overflow::HIDDEN);

    header_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
    auto* atWork = eyebrow();
    atWork->set_hexpand(true);
    header_->append(*atWork);
    headerCount_ = Gtk::make_managed<CountingLabel>(CountingLabelLook{11, Pango::Weight::NORMAL, VeskColor::Token::onWall3, 24});
    headerCount_->set_valign(Gtk::Align::CENTER);
    accessibility::hide(*headerCount_);
    header_->append(*headerCount_);
    header_->set_parent(*this);

    overflow_ = Gtk::make_managed<Gtk::Button>();
    overflow_->add_css_class("vesk-tray-overflow");
    vesk_controls::veskPlainButton(*overflow_, {9, true});
    auto* overflowLine = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    overflowLine->set_margin_start(10);
    auto* dot = Gtk::make_managed<Gtk::Box>();
    dot->add_css_class("vesk-tray-dot");
    dot->set_size_request(5, 5);
    dot->set_valign(Gtk::Align::CENTER);
    overflowDot_ = dot;
    overflowText_ = line("", vesk_font::system(12.5), "vesk-tray-ink2");
    overflowText_->set_ellipsize(Pango::EllipsizeMode::END);
    overflowLine->append(*dot);
    overflowLine->append(*overflowText_);
    overflowLine->set_halign(Gtk::Align::START);
    overflow_->set_child(*overflowLine);
    accessibility::nameFromContent(*overflow_, "More tasks");
    overflow_->signal_clicked().connect([this] { browser_.setSurface(BrowserSurface::projects); });
    overflow_->set_parent(*this);

    folded_ = Gtk::make_managed<FoldedTrayLine>();
    folded_->set_parent(*this);

    installActions();
    // After the click or menu item that changed the rows has returned.
    auto soon = [this] {
        if (updatePending_) return;
        updatePending_ = true;
        main_loop::post(life_.guard([this] {
            if (updatePending_) update();
        }));
    };
    links_ += observeAll(soon, model_.rows, hub_.threads, hub_.selectedThreadID, flight_.holdingRowsSince,
                         flight_.landing, flight_.undoableThreadID);
    update();
}

void AtWorkTray::release() {
    life_.end();
    links_.cut();
    rows_.clear();
    children::unparentAll(*this);
}

void AtWorkTray::setCollapsed(bool collapsed) {
    if (std::exchange(collapsed_, collapsed) == collapsed) return;
    update();
}

void AtWorkTray::setPanelOpen(bool open) {
    if (std::exchange(panelOpen_, open) == open) return;
    update();
}

std::vector<AtWorkTrayRow*> AtWorkTray::rowViews() const { return rows_; }

const AgentThread* AtWorkTray::threadOf(const std::string& id) const { return hub_.thread(id); }

bool AtWorkTray::canRetry(const std::string& id) const {
    bool busy = hub_.busyThreadIDs.get().contains(id) || hub_.undoingThreadIDs.get().contains(id);
    return tray_rules::retryable(threadOf(id), busy);
}

AtWorkTrayRow::Facts AtWorkTray::factsOf(const AtWorkRow& row) const {
    AtWorkTrayRow::Facts facts;
    facts.open = panelOpen_ && hub_.selectedThreadID.get() == row.id;
    facts.undoable = flight_.undoableThreadID.get() == row.id;
    facts.held = tray_rules::held(row, flight_.holdingRowsSince.get());
    const auto& landing = flight_.landing.get();
    if (landing && tray_rules::fresh(row.startedAt, landing->since)) facts.landing = landing;
    return facts;
}

// Rows keep their views by id, so hover, glow and focus last while a row stays.
void AtWorkTray::update() {
    updatePending_ = false;
    if (life_.isOver() || shared_.alive.isOver()) return;
    const auto& rows = model_.rows.get();
    // The count is of the tasks still at work or waiting; finished and stopped rows stay listed a while.
    const int count = tray_rules::atWork(rows);
    accessibility::label(*this, tray_rules::accessibleLabel(count));

    header_->set_child_visible(!collapsed_);
    folded_->set_child_visible(collapsed_);
    if (collapsed_) folded_->setRows(rows, [this](const std::string& id) { open(id); });

    headerCount_->set(std::to_string(count), 60, lastCount_ >= 0 && lastCount_ != count && !collapsed_);
    lastCount_ = count;

    std::vector<AtWorkTrayRow*> next;
    const std::size_t shown = collapsed_ ? 0 : std::min<std::size_t>(rows.size(), tray_rules::kShownRows);
    for (std::size_t i = 0; i < shown; ++i) {
        const AtWorkRow& row = rows[i];
        auto found = std::find_if(rows_.begin(), rows_.end(), [&](AtWorkTrayRow* view) { return view && view->row().id == row.id; });
        if (found != rows_.end()) {
            (*found)->update(row, factsOf(row));
            next.push_back(*found);
            *found = nullptr;
            continue;
        }
        AtWorkTrayRow::Actions actions;
        actions.open = [this](const std::string& id) { open(id); };
        actions.menu = [this](const std::string& id) { return menu(id); };
        actions.undo = [this] { act("undo", ""); };
        auto* view = Gtk::make_managed<AtWorkTrayRow>(row, factsOf(row), std::move(actions));
        view->set_parent(*this);
        next.push_back(view);
    }
    for (auto* stale : rows_) {
        if (stale) stale->unparent();
    }
    rows_ = std::move(next);

    const auto overflow = collapsed_ ? std::nullopt : AtWorkModel::overflowLabel(rows);
    overflow_->set_child_visible(overflow.has_value());
    if (overflow) {
        overflowText_->set_text(overflow->text);
        overflowDot_->set_visible(overflow->needsYou);
        accessibility::nameFromContent(*overflow_);
    }
    queue_resize();
    queue_draw();
}

const AtWorkRow* AtWorkTray::rowOf(const std::string& id) const {
    const auto& rows = model_.rows.get();
    auto row = std::find_if(rows.begin(), rows.end(), [&](const AtWorkRow& r) { return r.id == id; });
    return row == rows.end() ? nullptr : &*row;
}

void AtWorkTray::open(const std::string& id) {
    // A task held for the network has no thread yet; its toast offers what can be done.
    const AtWorkRow* row = rowOf(id);
    bool held = row && row->state.kind == AtWorkRow::State::Kind::waitingForNetwork;
    if (shared_.alive.isOver() || held) return;
    hub_.selectedThreadID.set(id);
    browser_.threadsPanelVisible.set(true);
}

std::optional<std::function<void()>> AtWorkTray::fullThread(const std::string& id) {
    const AgentThread* thread = threadOf(id);
    if (!thread || thread->kind != AgentThread::Kind::project) return std::nullopt;
    auto project = shared_.library.projectID(thread->projectPath);
    if (!project) return std::nullopt;
    return [this, id, projectID = *project] { shared_.navigator.openFullThread(id, projectID, browser_); };
}

Glib::RefPtr<Gio::MenuModel> AtWorkTray::menu(const std::string& id) {
    auto menu = Gio::Menu::create();
    const AtWorkRow* row = rowOf(id);
    if (!row || shared_.alive.isOver() || row->state.kind == AtWorkRow::State::Kind::waitingForNetwork) return menu;
    const AgentThread* thread = threadOf(id);
    tray_rules::MenuFacts facts;
    facts.fullThread = fullThread(id).has_value();
    facts.undoable = flight_.undoableThreadID.get() == id;
    facts.canChangeDestination = shared_.dispatch.canChangeDestination(id);
    facts.atWork = row->state.isAtWork();
    facts.retryable = canRetry(id);
    facts.summary = tray_rules::summary(thread).has_value();
    facts.folder = tray_rules::folder(thread).has_value();
    for (MenuItem item : tray_rules::menu(facts)) {
        auto entry = Gio::MenuItem::create(tray_rules::title(item), "");
        entry->set_action_and_target("tray." + actionName(item), Glib::Variant<Glib::ustring>::create(id));
        menu->append_item(entry);
    }
    return menu;
}

void AtWorkTray::installActions() {
    actions_ = Gio::SimpleActionGroup::create();
    for (const char* name : {"open", "full", "undo", "elsewhere", "stop", "again", "copy", "show"}) {
        auto action = Gio::SimpleAction::create(name, Glib::VariantType("s"));
        action->signal_activate().connect([this, name = std::string(name)](const Glib::VariantBase& parameter) {
            act(name, Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter).get());
        });
        actions_->add_action(action);
    }
    insert_action_group("tray", actions_);
}

void AtWorkTray::act(const std::string& name, const std::string& id) {
    if (life_.isOver() || shared_.alive.isOver()) return;
    const AgentThread* thread = threadOf(id);
    if (name == "open") {
        open(id);
    } else if (name == "full") {
        if (auto action = fullThread(id)) (*action)();
    } else if (name == "undo") {
        shared_.composer.undoSend();
    } else if (name == "elsewhere") {
        sendElsewhere(id);
    } else if (name == "stop") {
        hub_.stop(id);
    } else if (name == "again") {
        if (canRetry(id)) hub_.retry(id);
    } else if (name == "copy") {
        if (auto text = tray_rules::summary(thread)) get_clipboard()->set_text(*text);
    } else if (name == "show") {
        if (auto folder = tray_rules::folder(thread)) desktop_folder::showInFiles(*folder);
    }
}

void AtWorkTray::sendElsewhere(const std::string& id) {
    if (!shared_.dispatch.canChangeDestination(id)) return;
    std::optional<std::string> pending;
    if (shared_.router.pending()) pending = shared_.router.pending()->request.text;
    std::string text = tray_rules::resendText(pending, threadOf(id));
    shared_.dispatch.changeDestination(id);
    ComposerModel& composer = shared_.composer;
    auto window = composer.browser();
    composer.summon(ComposerModel::Origin::resend(text), window ? window->surface.get() : BrowserSurface::browse);
}

void AtWorkTray::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural, int& minimumBaseline,
                               int& naturalBaseline) const {
    minimum = 0;
    natural = orientation == Gtk::Orientation::VERTICAL
                  ? static_cast<int>(height(static_cast<int>(model_.rows.get().size()), collapsed_))
                  : 0;
    minimumBaseline = naturalBaseline = -1;
}

void AtWorkTray::size_allocate_vfunc(int width, int height, int) {
    const double inner = std::max(width - 8, 0);
    if (collapsed_) {
        place(*folded_, 4, 0, inner, height);
        return;
    }
    place(*header_, 14, 6, std::max(inner - 20, 0.0), 24);
    double y = tray_rules::kHeaderHeight;
    for (auto* row : rows_) {
        place(*row, 4, y, inner, tray_rules::kRowHeight);
        y += tray_rules::kRowHeight;
    }
    if (overflow_->get_child_visible()) place(*overflow_, 4, y, inner, tray_rules::kOverflowHeight);
}

void AtWorkTray::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    const double w = get_width(), h = get_height();
    wall_drawing::fill(snapshot, 0, 0, w, h, 12, wall_drawing::colour(*this, {VeskColor::Token::trayFill}));
    wall_drawing::innerLine(snapshot, 0, 0, w, h, 12, 0.5, wall_drawing::colour(*this, {VeskColor::Token::wallLine}));
    Gtk::Widget::snapshot_vfunc(snapshot);
}

}  // namespace vesk
