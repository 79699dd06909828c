/*
 * Shows one line at a time: the projects' subtitle, or a capsule for the current status. `refresh`
 * recomputes both, builds a new capsule when the status differs and hands the widget to `swap`,
 * which sets the fades going. `frame` then applies them until they rest and clears away what has
 * left. The list `fades_` is the shared state: it holds the widget shown and those still on their
 * way out, so a quick run of changes can overlap.
 */
#include "ui/projects/projects_status_row.h"

#include <algorithm>

#include <gtkmm/button.h>

#include "core/areas/project_areas_model.h"
#include "core/commands/key_combo.h"
#include "core/projects/project_library.h"
#include "core/projectsscreen/screen_text.h"
#include "ui/design/accessibility.h"
#include "ui/design/activity_glyph.h"
#include "ui/design/counting_label.h"
#include "ui/design/design_system.h"
#include "ui/design/hover.h"
#include "ui/threads/thread_widgets.h"

namespace vesk {

namespace tw = thread_widgets;
namespace ps = projects_screen;

namespace {

// Used both for the status line and for the hint beside Undo, so the two show the same keys.
std::string undoKeys() { return KeyCombo(U'z', {KeyCombo::Modifier::command}).description(); }

// One child drawn moved across by a number of points, its size its child's.
class ShiftedAcross : public Gtk::Widget {
public:
    explicit ShiftedAcross(Gtk::Widget& child) { child.set_parent(*this); }
    void setShift(double points) {
        if (points == shift_) return;
        shift_ = points;
        // Only the child's place changes, never the measured size, so a new allocation is enough
        // and the row around it is not laid out again on each step of a slide.
        queue_allocate();
    }
    double shift() const { return shift_; }

protected:
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override {
        // Set first, so without a child the size is zero and there is no baseline.
        minimum = natural = 0;
        minimumBaseline = naturalBaseline = -1;
        if (auto* child = get_first_child())
            child->measure(orientation, forSize, minimum, natural, minimumBaseline, naturalBaseline);
    }
    void size_allocate_vfunc(int width, int height, int baseline) override {
        auto* child = get_first_child();
        if (!child) return;
        graphene_point_t by = GRAPHENE_POINT_INIT(static_cast<float>(shift_), 0);
        // The transform starts from the identity and passes to GTK, which takes ownership, so it
        // is not released here.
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

ProjectsStatusRow::ProjectsStatusRow(ProjectsServices services, const ProjectMapModel& mapModel)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 7),
      services_(services),
      mapModel_(mapModel),
      statusLine_(std::make_unique<ProjectsStatusLine>(services_.map.areas, services_.screen, undoKeys())) {
    // One owner of Ctrl+Z: the status line's guard, so no change undoes unseen.
    statusLine_->installUndo();
    set_size_request(-1, 22);
    set_margin_top(1);
    stage_.set_hexpand(true);
    // An empty main child: the lines are all overlays, so two can lie over each other while they
    // cross.
    stage_.set_child(*Gtk::make_managed<Gtk::Box>());
    append(stage_);
    // Spoken as a label; the counting text itself is drawn only.
    subtitleLine_ = Gtk::manage(
        Glib::wrap(GTK_BOX(g_object_new(GTK_TYPE_BOX, "accessible-role", GTK_ACCESSIBLE_ROLE_LABEL, nullptr))));
    subtitleLine_->add_css_class("subtitle");
    subtitleLine_->set_halign(Gtk::Align::START);
    subtitleLine_->set_valign(Gtk::Align::CENTER);
    subtitle_ =
        Gtk::make_managed<CountingLabel>(CountingLabelLook{12.5, Pango::Weight::NORMAL, VeskColor::Token::ink3, 22});
    subtitleLine_->append(*subtitle_);
    stage_.add_overlay(*subtitleLine_);
    // An overlay does not count towards the stage's size by default; this makes the stage ask for
    // room for the subtitle.
    stage_.set_measure_overlay(*subtitleLine_, true);
    // Unseen until the first `refresh`, whose `swap` brings it to full opacity or leaves it out
    // for a capsule.
    subtitleLine_->set_opacity(0);
    onHover(*this, [this](bool inside) { statusLine_->setHovering(inside); });
}

// An area counts only if it holds a project now on the map. With areas {p1, p2}, {a hidden
// project} and {}, and p1 and p2 on the map, the count is 1, while the flag for having areas is
// true.
std::string ProjectsStatusRow::subtitle() const {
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
    inputs.atWork = mapModel_.counts.get().atWork;
    inputs.waiting = mapModel_.counts.get().waiting;
    return ps::subtitle(inputs);
}

void ProjectsStatusRow::refresh() {
    auto status = statusLine_->status();
    // Changed counts roll, counting up, also while a capsule stands in for the subtitle.
    std::string text = subtitle();
    // The first text is set without rolling, since there is no earlier count to roll from.
    if (subtitle_->text() != text) subtitle_->set(text, 1e4, shownOnce_ && !subtitle_->text().empty());
    accessibility::label(*subtitleLine_, text);
    // An unchanged status keeps its capsule and its running fade. The first call goes on
    // regardless: with no status then, an early return would leave the subtitle at zero opacity.
    if (shownOnce_ && status == shownStatus_) return;
    shownStatus_ = status;
    if (!status) {
        // Cleared or replaced before the swap, so `capsule_` does not point at a capsule that
        // `frame` is about to remove.
        capsule_ = nullptr;
        swap(subtitleLine_, false);
        return;
    }
    auto* shifted = makeCapsule(*status);
    shifted->set_halign(Gtk::Align::START);
    shifted->set_valign(Gtk::Align::CENTER);
    // Added before the swap, which sets its opacity at once, so it is not drawn at full strength
    // first.
    stage_.add_overlay(*shifted);
    stage_.set_measure_overlay(*shifted, true);
    capsule_ = shifted;
    swap(shifted, true);
}

// Builds a fresh widget for each status, managed, so the stage owns it once added. A confirmation
// status must carry its `confirmation`, which is read without a check.
Gtk::Widget* ProjectsStatusRow::makeCapsule(const ProjectsStatusLine::Status& status) {
    using SK = ProjectsStatusLine::Status::Kind;
    auto& areas = services_.map.areas;
    auto* capsule = tw::box(Gtk::Orientation::HORIZONTAL, 7, {"vesk-status-capsule"});
    capsule->set_valign(Gtk::Align::CENTER);
    switch (status.kind) {
        case SK::confirmation: {
            const auto& confirmation = *status.confirmation;
            bool arranged = std::holds_alternative<ProjectAreasModel::Confirmation::Arranged>(confirmation.kind);
            if (arranged) capsule->append(*Gtk::make_managed<ActivityGlyph>(13, false));
            else capsule->append(*tw::symbol("checkmark", 11, {"ok"}));
            capsule->append(*tw::label(ps::confirmationText(confirmation.kind), {"ink"}));
            if (confirmation.canUndo) {
                capsule->append(*statusButton("Undo", [&areas] { areas.undo(); }));
                auto* hint = tw::label(undoKeys(), {"keys", "ink3"});
                hint->set_margin_end(4);
                capsule->append(*hint);
            }
            break;
        }
        case SK::arranging:
            capsule->append(*Gtk::make_managed<ActivityGlyph>(13, false));
            capsule->append(*tw::label(ps::arrangingText(status.count), {"ink"}));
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
            capsule->append(*tw::label(status.message, {"ink"}));
            if (status.signIn) {
                // The one handler here that needs the row itself, hence the guard; the other
                // buttons hold only the areas model.
                capsule->append(*statusButton(
                    "Open Settings", life_.guard([this] { projects_surface::openAgentSettings(services_, *this); })));
            } else {
                capsule->append(*statusButton("Try again", [&areas] { areas.retry(); }));
            }
            break;
    }
    return Gtk::make_managed<ShiftedAcross>(*capsule);
}

// With the swap; what was shown at first is simply there.
void ProjectsStatusRow::swap(Gtk::Widget* next, bool nextSlides) {
    double now = VeskFade::now();
    bool first = !shownOnce_;
    shownOnce_ = true;
    for (auto& each : fades_) {
        // A widget already leaving is skipped, so its fade out is not started over by each later
        // swap.
        if (each.widget == next || each.leaving) continue;
        each.leaving = true;
        // A line on its way out takes no clicks, so its buttons can't be pressed over the new one.
        each.widget->set_can_target(false);
        each.fade.set(0, VeskMotion::swap, now);
    }
    // The subtitle may return before it has faded out. Its entry is then taken up again, so a
    // widget has one entry and is not hidden by its old departure.
    auto found = std::find_if(fades_.begin(), fades_.end(), [next](const Fade& f) { return f.widget == next; });
    if (found == fades_.end()) {
        // The first widget starts at 1 and is sent to 1, so nothing moves; later ones start at 0.
        fades_.push_back({next, nextSlides, false, VeskFade(first ? 1 : 0)});
        found = std::prev(fades_.end());
    }
    found->leaving = false;
    next->set_visible(true);
    next->set_can_target(true);
    found->fade.set(1, VeskMotion::swap, now);
    // Applies the starting levels now, before the next draw. If nothing moves, this one call also
    // settles the list and no tick is asked for.
    frame();
    if (std::any_of(fades_.begin(), fades_.end(), [now](const Fade& f) { return f.fade.moving(now); })) {
        // Asked before the frame, so the last frame settles every fade and drops what left.
        tick_.startIfIdle(stage_, [this](const Glib::RefPtr<Gdk::FrameClock>&) {
            // Read before `frame` reads its own clock, so a fade at rest here is at rest there
            // too.
            double at = VeskFade::now();
            bool more = std::any_of(fades_.begin(), fades_.end(), [at](const Fade& f) { return f.fade.moving(at); });
            frame();
            return more;
        });
    }
}

// Fades and slides; a capsule that has faded out goes, the subtitle only hides.
void ProjectsStatusRow::frame() {
    double now = VeskFade::now();
    bool slide = !DesignSystem::shared().reduceMotion();
    for (auto it = fades_.begin(); it != fades_.end();) {
        // Clamped so the opacity stays in range and the shift between -4 and 0: level 0 gives -4,
        // 0.5 gives -2 and 1 gives 0. With reduced motion only the opacity changes.
        double level = std::clamp(it->fade.level(now), 0.0, 1.0);
        it->widget->set_opacity(level);
        if (auto* shifted = dynamic_cast<ShiftedAcross*>(it->widget)) shifted->setShift(slide ? -4 * (1 - level) : 0);
        // An entry goes only when it is both leaving and at rest; the widget that stays keeps its
        // entry, for the next swap to send out.
        if (!it->leaving || it->fade.moving(now)) {
            ++it;
            continue;
        }
        if (it->widget == subtitleLine_) {
            // Kept for later swaps, which make it visible again. Hidden, it no longer adds its
            // width to the stage.
            subtitleLine_->set_visible(false);
        } else {
            // The stage lets go of the capsule here, so its entry is erased next and the pointer
            // is not used again.
            stage_.remove_overlay(*it->widget);
        }
        it = fades_.erase(it);
    }
}

// Includes those still fading out, so there can be more than one; before the first `refresh` the
// list is empty.
std::vector<Gtk::Widget*> ProjectsStatusRow::shown() const {
    std::vector<Gtk::Widget*> made;
    for (const auto& each : fades_) made.push_back(each.widget);
    return made;
}

}  // namespace vesk
