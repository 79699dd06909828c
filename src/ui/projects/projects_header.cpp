// The Projects view's header: the title, the find field, the map/list switch, the zoom group, add
// folder, and the status line under them, which follows the width the view is given.
#include "ui/projects/projects_view.h"

#include <algorithm>
#include <utility>

#include <glibmm/main.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/text.h>

#include "core/areas/project_areas_model.h"
#include "core/base/next_turn.h"
#include "core/commands/key_combo.h"
#include "core/commands/vesk_command.h"
#include "core/projectmap/projects_workspace.h"
#include "core/projectsscreen/screen_text.h"
#include "ui/design/accessibility.h"
#include "ui/design/activity_glyph.h"
#include "ui/design/children.h"
#include "ui/design/controls.h"
#include "ui/design/counting_label.h"
#include "ui/design/design_system.h"
#include "ui/design/layouts.h"
#include "ui/threads/thread_widgets.h"

namespace vesk {

namespace tw = thread_widgets;
namespace ps = projects_screen;
using Mode = ProjectsScreenState::Mode;

namespace {

std::string keys(char32_t key, std::set<KeyCombo::Modifier> modifiers) {
    return KeyCombo(key, std::move(modifiers)).description();
}

// One child drawn moved across by a number of points, its size its child's.
class ShiftedAcross : public Gtk::Widget {
public:
    explicit ShiftedAcross(Gtk::Widget& child) { child.set_parent(*this); }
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
        if (auto* child = get_first_child())
            child->measure(orientation, forSize, minimum, natural, minimumBaseline, naturalBaseline);
    }
    void size_allocate_vfunc(int width, int height, int baseline) override {
        auto* child = get_first_child();
        if (!child) return;
        graphene_point_t by = GRAPHENE_POINT_INIT(static_cast<float>(shift_), 0);
        gtk_widget_allocate(child->gobj(), width, height, baseline, gsk_transform_translate(nullptr, &by));
    }

private:
    double shift_ = 0;
    children::Teardown teardown_{*this};
};

Gtk::Button* statusButton(const std::string& title, std::function<void()> act) {
    auto* button = Gtk::make_managed<Gtk::Button>(title);
    button->add_css_class("vesk-status-button");
    button->set_valign(Gtk::Align::CENTER);
    button->signal_clicked().connect([act = std::move(act)] { tw::afterClick(act); });
    return button;
}

}  // namespace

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

    buildFindField();
    buildModeSwitches();
    zoom_ = zoomGroup();
    controls_.append(*zoom_);
    auto* add = vesk_controls::iconButton("folder.badge.plus", "Add folder", std::nullopt, 30, 14);
    add->add_css_class("vesk-outlined");
    add->signal_clicked().connect([this] { tw::afterClick(life_.guard([this] { addFolder(); })); });
    controls_.append(*add);
    titleRow->append(controls_);
    header_.append(*titleRow);

    buildStatusRow();
}

// The find field, its match count and its shortcut hint, in a frame shown once the width is known.
void ProjectsView::buildFindField() {
    findField_ = Gtk::make_managed<VeskField>("Find a project", VeskField::Role::plain, "magnifyingglass");
    findField_->input().set_width_chars(1);
    findField_->input().set_max_width_chars(1);
    findField_->input().set_hexpand(true);
    accessibility::label(findField_->input(), "Find a project");
    findField_->setText(services_.screen.query.get());
    findField_->input().signal_changed().connect([this] {
        updatingQuery_ = true;
        services_.screen.query.set(findField_->text());
        updatingQuery_ = false;
    });
    auto escape = Gtk::EventControllerKey::create();
    escape->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType) {
            if (key == GDK_KEY_Return || key == GDK_KEY_KP_Enter || key == GDK_KEY_ISO_Enter) return openOnlyMatch();
            if (key != GDK_KEY_Escape) return false;
            services_.screen.query.set("");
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
}

// The map/list switch twice: with titles, and with icons only for narrow widths.
void ProjectsView::buildModeSwitches() {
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
            std::vector<VeskSegmented::Option>{option("Map", "circle.grid.2x2"), option("List", "list.bullet")}, "View",
            30);
        made->set_tooltip_text(help);
        made->select(services_.screen.mode.get() == Mode::list ? 1 : 0);
        made->signalChanged().connect(
            [this](int index) { services_.screen.mode.set(index == 1 ? Mode::list : Mode::map); });
        controls_.append(*made);
        return made;
    };
    modeSwitch_ = makeSwitch(true);
    modeIcons_ = makeSwitch(false);
    modeIcons_->set_visible(false);
}

// The subtitle, or a status capsule in its place, under the title.
void ProjectsView::buildStatusRow() {
    statusRow_.set_size_request(-1, 22);
    statusRow_.set_margin_top(1);
    statusStage_.set_hexpand(true);
    statusStage_.set_child(*Gtk::make_managed<Gtk::Box>());
    statusRow_.append(statusStage_);
    // Spoken as a label; the counting text itself is drawn only.
    subtitleLine_ = Gtk::manage(
        Glib::wrap(GTK_BOX(g_object_new(GTK_TYPE_BOX, "accessible-role", GTK_ACCESSIBLE_ROLE_LABEL, nullptr))));
    subtitleLine_->add_css_class("subtitle");
    subtitleLine_->set_halign(Gtk::Align::START);
    subtitleLine_->set_valign(Gtk::Align::CENTER);
    subtitle_ =
        Gtk::make_managed<CountingLabel>(CountingLabelLook{12.5, Pango::Weight::NORMAL, VeskColor::Token::ink3, 22});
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
        made->signal_clicked().connect([this, kind] { services_.screen.requestZoom({kind, 1.0}); });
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
    bool list = services_.screen.mode.get() == Mode::list;
    zoom_->set_sensitive(!list);
    list ? zoom_->add_css_class("dimmed") : zoom_->remove_css_class("dimmed");
    percent_->set_text(ps::zoomPercent(services_.screen.zoom.get()));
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
    auto& areas = services_.map.areas;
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
    auto found = std::find_if(statusFades_.begin(), statusFades_.end(),
                              [next](const StatusFade& f) { return f.widget == next; });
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
        // Asked before the frame, so the last frame settles every fade and drops what left.
        statusTick_.start(statusStage_, [this](const Glib::RefPtr<Gdk::FrameClock>&) {
            double at = VeskFade::now();
            bool more = std::any_of(statusFades_.begin(), statusFades_.end(),
                                    [at](const StatusFade& f) { return f.fade.moving(at); });
            statusFrame();
            if (more) return true;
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

VeskSegmented* ProjectsView::modeSwitch() const { return modeSwitch_->get_visible() ? modeSwitch_ : modeIcons_; }

// The number of matches beside the find field, or the shortcut hint in its place.
void ProjectsView::refreshMatchCount(const std::optional<std::map<std::string, MapSearch::Match>>& found) {
    if (!matchCount_) return;
    std::optional<std::size_t> count;
    if (found) count = found->size();
    matchCount_->set_text(ps::matchCountText(count).value_or(""));
    matchCount_->set_visible(count.has_value());
    refreshFindHint();
}

bool ProjectsView::openOnlyMatch() {
    const auto& found = currentMatches();
    if (!found || found->size() != 1) return false;
    const AgentProject* only = project(found->begin()->first);
    if (!only) return false;
    services_.map.workspace.openProject(*only);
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
    deferred_.cut();
    deferred_ += main_loop::soon(life_, [this] {
        if (findField_) findField_->input().select_region(0, -1);
    });
}

// The title clears leading window buttons over the view; the controls clear trailing ones.
void ProjectsView::followRoom() {
    double leading = options_.leadingRoom ? options_.leadingRoom() : 0;
    double trailing = options_.trailingRoom ? options_.trailingRoom() : 0;
    double inset = leading > 0 ? std::max(leading, ps::kSideInset) : ps::kSideInset;
    titleRow_->set_margin_start(static_cast<int>(inset - ps::kSideInset));
    controls_.set_margin_end(static_cast<int>(std::max(trailing, 0.0)));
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

}  // namespace vesk
