/*
 * Starts grouping passes on the coordinator and redraws itself from the state that the coordinator
 * and the page model publish. Most changes lead straight to rebuild; an activity change passes
 * through activityChanged first, which compares the old activity with the new one to spot the end
 * of a regroup. The flag requested_ links the two halves: organize or tryAgain sets it, and
 * activityChanged uses it up to offer the undo toast. Nothing is drawn from the click itself, so a
 * pass started elsewhere shows here too.
 */
#include "ui/startpage/organize_control.h"

#include <algorithm>

#include "core/base/main_loop.h"
#include "core/browser/browser_model.h"
#include "core/startpagescreen/start_page_model.h"
#include "core/startpagescreen/start_texts.h"
#include "core/toasts/toast_center.h"
#include "core/wording/vesk_time.h"
#include "ui/design/accessibility.h"
#include "ui/design/activity_glyph.h"
#include "ui/design/controls.h"
#include "ui/design/design_system.h"
#include "ui/design/live_view.h"
#include "ui/startpage/start_styles.h"

namespace vesk {
namespace {

using Activity = TabGroupingCoordinator::Activity;


Gtk::Label* plain(const std::string& text) {
    auto* made = Gtk::make_managed<Gtk::Label>();
    made->set_use_markup(false);
    made->set_use_underline(false);
    made->set_single_line_mode(true);
    made->set_text(text);
    return made;
}

Gtk::Button* link(const std::string& title, std::function<void()> act) {
    auto* made = Gtk::make_managed<Gtk::Button>();
    made->set_child(*plain(title));
    accessibility::label(*made, title);
    made->set_has_frame(false);
    made->set_focus_on_click(false);
    made->signal_clicked().connect(std::move(act));
    return made;
}

// Counts just the sections that are real groups, because this number goes into the toast; sections
// of another kind are left out.
int groupSections(const std::vector<TabGroupSection>& sections) {
    return static_cast<int>(std::ranges::count_if(
        sections, [](const TabGroupSection& section) { return section.kind == TabGroupSection::Kind::group; }));
}

}  // namespace

OrganizeControl::OrganizeControl(TabGroupingCoordinator& groups, StartPageModel& model,
                                 std::shared_ptr<BrowserModel> browser, ToastCenter* toasts, bool trailing,
                                 std::function<Date()> now)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 6), groups_(groups), model_(model), browser_(browser), toasts_(toasts),
      now_(std::move(now)), shownActivity_(groups.activity.get()) {
    start_styles::install();
    button_ = vesk_controls::button({.title = "Organize tabs"},
                                    {VeskButtonStyle::Kind::secondary, VeskButtonStyle::Size::regular});
    button_->set_focus_on_click(false);
    button_->set_tooltip_text("Group these pages by what you\u2019re doing");
    // A holder placed ahead of the title; rebuild swaps the glyph and the spinner inside it and
    // leaves the rest of the button alone.
    glyph_ = Gtk::make_managed<Gtk::Box>();
    if (auto* row = dynamic_cast<Gtk::Box*>(button_->get_child())) row->prepend(*glyph_);
    button_->signal_clicked().connect([this] { organize(); });
    append(*button_);
    caption_.add_css_class("vesk-organize-caption");
    append(caption_);
    setTrailing(trailing);
    // Activity is connected separately below, because its handler must see the value before the
    // change as well as the new one.
    for (auto* published : {&groups_.failure.changed(), &groups_.groupedAt.changed(), &groups_.groups.changed(),
                            &model_.availability.changed(), &model_.tabCount.changed()})
        connections_ += published->connect([this] { rebuild(); });
    connections_ += groups_.activity.changed().connect([this] { activityChanged(); });
    rebuild();
}

OrganizeControl::~OrganizeControl() {
    // Ending the life makes a task already posted by activityChanged give up; cutting the
    // connections stops new calls from the coordinator and the model, which are held by reference.
    life_.end();
    connections_.cut();
}

void OrganizeControl::refresh() { rebuildCaption(); }

void OrganizeControl::setTrailing(bool trailing) {
    const auto align = trailing ? Gtk::Align::END : Gtk::Align::START;
    set_halign(align);
    button_->set_halign(align);
    caption_.set_halign(align);
}

void OrganizeControl::organize() {
    // Set before the start, so an activity change published during that call already counts as
    // asked for here.
    requested_ = true;
    if (auto browser = browser_.lock()) groups_.attach({browser});
    groups_.start(TabGroupingCoordinator::Pass::regroup, false);
}

void OrganizeControl::tryAgain() {
    // A copy, so the choice of pass below does not depend on the failure still being published.
    // Just a full regroup counts as requested; retrying an assign pass ends without a toast.
    const auto failure = groups_.failure.get();
    requested_ = failure && failure->fullRegroup;
    if (!failure) return;
    groups_.start(failure->fullRegroup ? TabGroupingCoordinator::Pass::regroup : TabGroupingCoordinator::Pass::assign,
                  false);
}

// A regroup asked for here that ends well offers to undo it.
void OrganizeControl::activityChanged() {
    const Activity before = shownActivity_;
    shownActivity_ = groups_.activity.get();
    rebuild();
    // Going from idle to regrouping returns here with the request kept; going from regrouping to
    // idle continues. The shown activity is stored before this test, so the next change compares
    // correctly either way.
    if (!requested_ || before.kind != Activity::Kind::regrouping || !shownActivity_.isIdle()) return;
    requested_ = false;
    // The pass publishes its failure and sections after it goes idle; read them once it has.
    main_loop::post([this, alive = life_.watch()] {
        // The life check must come first, since the other conditions read members of a control
        // that may have been destroyed meanwhile. A failed pass, or one that cannot be undone,
        // gives no toast.
        if (alive.isOver() || groups_.failure.get() || !groups_.canUndoRegroup.get() || !toasts_) return;
        // The undo captures the coordinator and not this control, so it still works if the toast
        // is used after the control is gone.
        auto* groups = &groups_;
        auto undo = [groups] { groups->undoRegroup(); };
        toasts_->show(StartTexts::organizedInto(groupSections(groups_.sections.get())), ToastCenter::Kind::undo,
                      ToastCenter::Icon::activity(), "Undo", undo, undo);
    });
}

void OrganizeControl::rebuild() {
    const bool available = model_.availability.get() != IntelligenceAvailability::unavailable;
    set_visible(available);
    const Activity activity = groups_.activity.get();
    // An assign pass leaves the glyph and the button as they are and shows in the caption alone; a
    // regroup brings the spinner and disables the button.
    const bool regrouping = activity.kind == Activity::Kind::regrouping;
    while (auto* child = glyph_->get_first_child()) glyph_->remove(*child);
    if (regrouping)
        glyph_->append(*Gtk::make_managed<Spinner>(12, false, true));
    else
        glyph_->append(*Gtk::make_managed<ActivityGlyph>(14, false));
    // With fewer than two tabs there is nothing to group.
    button_->set_sensitive(model_.tabCount.get() >= 2 && !regrouping);
    rebuildCaption();
}

// One state wins: a running pass hides an earlier failure, and a failure hides the time of the
// last grouping. That time appears only while groups exist.
void OrganizeControl::rebuildCaption() {
    while (auto* child = caption_.get_first_child()) caption_.remove(*child);
    // Put back each time, because the failure wording narrows the spacing to 4.
    caption_.set_spacing(6);
    const Activity activity = groups_.activity.get();
    if (!activity.isIdle()) {
        caption_.append(*plain(StartTexts::organizing(activity.tabs)));
        caption_.append(*link("Stop", [this] { groups_.cancel(); }));
    } else if (const auto& failure = groups_.failure.get()) {
        caption_.set_spacing(4);
        auto* said = plain("Couldn\u2019t organize just now \u00B7");
        said->set_tooltip_text(failure->message);
        caption_.append(*said);
        caption_.append(*link("Try again", [this] { tryAgain(); }));
    } else if (const auto& at = groups_.groupedAt.get(); at && !groups_.groups.get().empty()) {
        caption_.append(*plain("Organized " + VeskTime::ago(*at, now_(), Calendar::current())));
    }
    // An empty caption is hidden so that the box does not reserve its spacing of 6 under the
    // button.
    caption_.set_visible(caption_.get_first_child() != nullptr);
}

}  // namespace vesk
