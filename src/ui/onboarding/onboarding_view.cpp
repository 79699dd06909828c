/*
 * Builds the first-run walk-through as a step area above a footer and keeps both matched to the
 * model's index. Back, the primary button and Return act on the model; its index signal then runs
 * showStep, which updates the footer, builds the new screen from scratch and hands it to the step
 * area. Marks and area each run a fade from 0 to 1, read while drawing or allocating, with a tick
 * that asks for frames while it moves. The shown screen's title is shared through title_, so the
 * delayed focus finds it after the screen is built. Text that depends on the agents is redone when
 * the runtime's providers change.
 */
#include "ui/onboarding/onboarding_view.h"

#include <algorithm>
#include <cmath>

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/shortcutcontroller.h>
#include <gtkmm/sizegroup.h>
#include <gtkmm/snapshot.h>

#include "core/agents/agent_runtime.h"
#include "core/onboardingscreen/agent_setup.h"
#include "core/onboardingscreen/onboarding_copy.h"
#include "ui/brand/mark_motion.h"
#include "ui/design/accessibility.h"
#include "ui/design/children.h"
#include "ui/design/controls.h"
#include "ui/design/css_text.h"
#include "ui/design/design_system.h"
#include "ui/design/text_scale.h"
#include "ui/design/wall_drawing.h"
#include "ui/design/window_root.h"
#include "ui/onboarding/onboarding_import.h"
#include "ui/onboarding/onboarding_steps.h"
#include "ui/settings/setting_form.h"

namespace vesk {
namespace {

// Rules without text sizes; the sized classes are added in installOnboardingStyles. The title's
// focus ring and selection are hidden because it takes the focus from code after a step change,
// and would otherwise look like a selected field.
constexpr const char* kStyles = R"css(
.vesk-onboarding-card { border-radius: 10px; }
.vesk-onboarding-card > viewport > * { padding: 28px 32px 24px 32px; }
.vesk-onboarding-footer { padding: 0 32px; }
.vesk-onboarding-title:focus-visible { outline: none; }
.vesk-onboarding-title > selection { background: none; color: inherit; }
)css";

}  // namespace

void installOnboardingStyles() {
    DesignSystem::install(FeatureStyles::onboarding, [] {
        return kStyles + css::sized({
            {".vesk-onboarding-eyebrow", 13},
            {".vesk-onboarding-tagline", 14},
            {".vesk-onboarding-keys", 13, " font-weight: 500; font-feature-settings: \"tnum\"; letter-spacing: 0.2px;"},
        }) + onboarding_steps::styles();
    });
}

namespace {

using onboarding_steps::text;

// A null title and an empty one differ: null makes the card compute its title and keep it current,
// while "" is shown as it stands.
struct StepTexts {
    const char* eyebrow;
    const char* title;  // none: the agents title follows the ready agents
    const char* body;
};

StepTexts textsOf(OnboardingStep step) {
    switch (step) {
        case OnboardingStep::agents:
            return {"Your agents", nullptr,
                    "Send tasks and questions from any page to the coding agent you use, signed in to your own account. "
                    "One is enough."};
        case OnboardingStep::browsing:
            return {"Your browsing \u00B7 optional", "Bring your bookmarks and history",
                    "Import from another browser on this computer. Visits keep their dates."};
        case OnboardingStep::defaultBrowser:
            return {"Default browser \u00B7 optional", "Make Vesk your default browser",
                    "Links you open in other apps open in Vesk, each in its own tab."};
        case OnboardingStep::privacy:
            return {"Your data", "What stays on this computer",
                    "Vesk has no account and no telemetry, and nothing goes to your other machines until you turn on "
                    "Sync."};
        // The welcome and done screens write their own plaque text and never ask here; empty
        // strings keep the pointers valid for whatever else arrives.
        default: return {"", "", ""};
    }
}

// Width and colour of one capsule for the step `position` when `current` is shown.
struct Capsule {
    double width;
    VeskRGBA colour;
};

// The shown step is wide and at full ink, passed steps are short in the third ink, and coming ones
// are short and faint. With `current` 2, position 1 gives 12 in onWall3, position 2 gives 22 and
// position 3 gives 12 at 0.24.
Capsule capsule(const Gtk::Widget& widget, int position, int current) {
    if (position == current) return {22, wall_drawing::colour(widget, {VeskColor::Token::onWall})};
    if (position < current) return {12, wall_drawing::colour(widget, {VeskColor::Token::onWall3})};
    return {12, wall_drawing::colour(widget, {VeskColor::Token::onWall, 0.24})};
}

// Depth-first search that starts with the widget itself and stops at the first match. Null means
// the tree holds no walk-through at the moment, which callers have to check.
OnboardingView* find(Gtk::Widget& widget) {
    if (auto* view = dynamic_cast<OnboardingView*>(&widget)) return view;
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
        if (auto* view = find(*child)) return view;
    }
    return nullptr;
}

// The step change: a spring of 0.26 s response, damping 0.85.
constexpr VeskAnimation kMove{VeskAnimation::Curve::spring, 0, 0.26, 0.85};

// Linear in all four channels, alpha included. `t` is not clamped here, so the caller keeps it
// within 0 to 1.
VeskRGBA mix(const VeskRGBA& a, const VeskRGBA& b, double t) {
    return {a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t, a.blue + (b.blue - a.blue) * t,
            a.alpha + (b.alpha - a.alpha) * t};
}

}  // namespace

// Step marks.

OnboardingStepMarks::OnboardingStepMarks(int count, int current) : count_(count), current_(current), previous_(current) {
    set_valign(Gtk::Align::CENTER);
    speak();
}

void OnboardingStepMarks::speak() {
    // The index counts from zero and the spoken step from one: index 1 of 6 is read as "Step 2 of
    // 6".
    spoken_ = "Step " + std::to_string(current_ + 1) + " of " + std::to_string(count_);
    accessibility::label(*this, spoken_);
}

void OnboardingStepMarks::setCurrent(int current) {
    // Showing the same step again must not restart the move, and the first showStep calls this
    // with the index the marks were made with.
    if (current == current_) return;
    // The old step has to be saved before it is overwritten, since drawing blends from the layout
    // of previous_ to that of current_. A change during a move starts from the last target's
    // layout.
    previous_ = current_;
    current_ = current;
    speak();
    // The marks may not be under a window root yet; motion then counts as not reduced.
    bool reduce = VeskWindowRoot::of(*this) && VeskWindowRoot::of(*this)->reduceMotion();
    // A fresh fade at 0 makes the blend start over; without it the level would still stand at the
    // end of the last move.
    move_ = VeskFade(0);
    move_.set(1, reduce ? std::nullopt : std::optional<VeskAnimation>(VeskMotion::select), VeskFade::now());
    whileMoving(*this, tick_, move_, [this] { queue_draw(); });
    // Asks for a draw at once, so the new step also appears when no animation was given.
    queue_draw();
}

// One wide capsule plus a 12 wide one and a 6 gap for each further step: six steps take 22 + 5 *
// 18 = 112. The numbers must agree with capsule() and the gap in snapshot_vfunc, or the row is
// drawn wider or narrower than its allocation.
int OnboardingStepMarks::length(Gtk::Orientation orientation) const {
    return orientation == Gtk::Orientation::HORIZONTAL ? 22 + (count_ - 1) * (12 + 6) : 3;
}

void OnboardingStepMarks::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    // Clamped so that a level outside 0 to 1 cannot push widths or colours past their end values.
    double t = std::clamp(move_.level(VeskFade::now()), 0.0, 1.0);
    double x = 0, y = (get_height() - 3) / 2.0;
    for (int i = 0; i < count_; ++i) {
        auto from = capsule(*this, i, previous_), to = capsule(*this, i, current_);
        // One capsule grows by what the other loses, so the row's total stays constant: halfway
        // from step 0 to step 1 both are 17 wide, 34 together as before.
        double width = from.width + (to.width - from.width) * t;
        wall_drawing::fill(snapshot, x, y, width, 3, 1.5, mix(from.colour, to.colour, t));
        // Positions build on the blended widths, so the capsules between the old and the new step
        // shift smoothly with them.
        x += width + 6;
    }
}

// Step area.

OnboardingStepArea::OnboardingStepArea() { set_overflow(Gtk::Overflow::HIDDEN); }

// Run by the teardown while the widget still exists. The tick stops first so no frame touches a
// child that is going, and both children are unparented because GTK expects a widget to have none
// left when it is finalized.
void OnboardingStepArea::release() {
    tick_.stop();
    dropOutgoing();
    if (incoming_) incoming_->unparent();
    incoming_ = nullptr;
}

// Takes the screen as a new child and turns the one shown so far into the outgoing one. The screen
// must not have a parent yet.
void OnboardingStepArea::show(Gtk::Widget& screen, int direction, bool reduceMotion) {
    // A step change during a move still has an older screen leaving; it goes now, so the area
    // holds at most two children.
    dropOutgoing();
    outgoing_ = incoming_;
    incoming_ = &screen;
    screen.set_parent(*this);
    // Reduced motion removes the slide but not the fade: the offset is multiplied by this 0, while
    // `animated` below looks at the direction as passed in.
    direction_ = reduceMotion ? 0 : direction;
    reduced_ = reduceMotion;
    progress_ = VeskFade(0);
    // The first screen has nothing to replace and appears at once, as does a change with direction
    // 0.
    bool animated = outgoing_ && direction != 0;
    progress_.set(1, animated ? std::optional<VeskAnimation>(reduceMotion ? VeskMotion::reduced : kMove)
                              : std::nullopt,
                  VeskFade::now());
    // The leaving screen is still visible during the fade but must not take clicks meant for the
    // new one.
    if (outgoing_) outgoing_->set_can_target(false);
    // Sets the starting opacities before anything is painted, so the new screen does not flash at
    // full strength. With no animation, this call can already drop the old screen.
    frame();
    whileMoving(*this, tick_, progress_, [this] { frame(); });
}

void OnboardingStepArea::frame() {
    double level = progress_.level(VeskFade::now());
    // Opacity is clamped here, while the slide reads the raw level in size_allocate_vfunc, so a
    // spring that overshoots may carry the screen slightly past its place.
    double opacity = std::clamp(level, 0.0, 1.0);
    if (incoming_) incoming_->set_opacity(opacity);
    if (outgoing_) outgoing_->set_opacity(1 - opacity);
    if (!progress_.moving(VeskFade::now())) dropOutgoing();
    // The slide is applied during allocation, so a redraw alone would leave the new screen where
    // it was.
    queue_allocate();
}

void OnboardingStepArea::dropOutgoing() {
    if (!outgoing_) return;
    // Focus is let go before the widget leaves the tree, as it may still sit on a button or title
    // inside the old screen.
    children::releaseFocus(*outgoing_);
    outgoing_->unparent();
    outgoing_ = nullptr;
}

void OnboardingStepArea::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                                       int& minimumBaseline, int& naturalBaseline) const {
    // The larger of the two screens counts for both sizes, so the area does not shrink below the
    // leaving one during a change. With no child the size is 0, and no baseline is reported.
    minimum = natural = 0;
    minimumBaseline = naturalBaseline = -1;
    for (auto* child : {incoming_, outgoing_}) {
        if (!child) continue;
        int childMinimum = 0, childNatural = 0, ignored = 0;
        child->measure(orientation, forSize, childMinimum, childNatural, ignored, ignored);
        minimum = std::max(minimum, childMinimum);
        natural = std::max(natural, childNatural);
    }
}

void OnboardingStepArea::size_allocate_vfunc(int width, int height, int baseline) {
    // The old screen stays in place and just fades; the new one alone slides.
    if (outgoing_) outgoing_->size_allocate({0, 0, width, height}, baseline);
    if (!incoming_) return;
    // Going forward the offset runs from 12 at level 0 through 6 at 0.5 to 0 at 1; going back it
    // starts at -12. Direction 0 keeps it at 0 throughout.
    double offset = direction_ * kSlide * (1 - progress_.level(VeskFade::now()));
    graphene_point_t point = GRAPHENE_POINT_INIT(static_cast<float>(offset), 0.f);
    // The C call is used because it accepts a transform, and it takes ownership of the one made
    // here, so nothing is freed afterwards. The child keeps the full width and height and is
    // moved, not squeezed; the area's hidden overflow cuts off what sticks out.
    gtk_widget_allocate(incoming_->gobj(), width, height, baseline, gsk_transform_translate(nullptr, &point));
}

// The view.

OnboardingView::OnboardingView(OnboardingModel& model, OnboardingServices services)
    : Gtk::Box(Gtk::Orientation::VERTICAL), model_(model), services_(std::move(services)) {
    installOnboardingStyles();
    add_css_class("vesk-wall");
    add_css_class("vesk-on-wall");
    set_size_request(kSize, kSize);
    area_ = Gtk::make_managed<OnboardingStepArea>();
    area_->set_size_request(kSize, kSize - kFooterHeight);
    area_->set_vexpand(true);
    append(*area_);
    // The footer must exist before the first showStep, which uses back_ and primary_ without
    // checking them.
    append(*footer());
    index_ += model_.index.changed().connect([this] { showStep(true); });
    // The opening step appears without a slide and without the delayed title focus.
    showStep(false);
}

std::vector<AgentProvider> OnboardingView::readyAgents() const {
    std::vector<AgentProvider> ready;
    // Passes `checking` as false, so an agent is judged by what the runtime knows now. The result
    // keeps the order in which setups() lists the tools.
    for (const auto& setup : onboarding_steps::setups(services_.runtime, false)) {
        if (setup.state.kind == AgentSetup::State::Kind::ready) ready.push_back(setup.provider);
    }
    return ready;
}

// Static and tied to the window, not to a view, so the keys keep working when the view is
// replaced.
void OnboardingView::installKeys(Gtk::Window& window) {
    // Before the focused widget, as a default button: Space still presses a focused one.
    auto controller = Gtk::ShortcutController::create();
    controller->set_scope(Gtk::ShortcutScope::MANAGED);
    controller->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    auto add = [&controller](const char* keys, std::function<void(OnboardingView&)> run) {
        controller->add_shortcut(Gtk::Shortcut::create(
            Gtk::ShortcutTrigger::parse_string(keys),
            Gtk::CallbackAction::create([run](Gtk::Widget& widget, const Glib::VariantBase&) {
                // The window root rebuilds the view on a text-size change: look it up each time.
                auto* view = find(widget);
                if (view) run(*view);
                // With no view in the window the key is reported as unhandled and travels on to
                // other widgets.
                return view != nullptr;
            })));
    };
    // Activating the button takes the same path as a click, so Return also ends in the model's
    // next(). While the button is insensitive nothing moves, yet the key still counts as handled.
    add("Return|KP_Enter", [](OnboardingView& view) {
        if (view.primary().is_sensitive()) view.primary().activate();
    });
    controller->add_shortcut(
        Gtk::Shortcut::create(Gtk::ShortcutTrigger::parse_string("Escape"), Gtk::NamedAction::create("window.close")));
    window.add_controller(controller);
}

Gtk::Widget* OnboardingView::footer() {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    row->add_css_class("vesk-onboarding-footer");
    row->set_size_request(-1, kFooterHeight);
    const int count = static_cast<int>(model_.plan().steps.size());
    // A plan with a single step gets no marks and marks_ stays null, which is why showStep tests
    // it.
    if (count >= 2) {
        marks_ = Gtk::make_managed<OnboardingStepMarks>(count, model_.index.get());
        row->append(*marks_);
    }
    // The empty box takes all spare width and pushes the buttons to the right edge, with or
    // without marks.
    auto* space = Gtk::make_managed<Gtk::Box>();
    space->set_hexpand(true);
    row->append(*space);
    back_ = vesk_controls::button({"Back"}, {VeskButtonStyle::Kind::wallOutline, VeskButtonStyle::Size::regular});
    back_->set_valign(Gtk::Align::CENTER);
    back_->set_tooltip_text("Back  Ctrl+[");
    // The click changes the model alone; the index signal brings the view along, so other ways of
    // going back update it just the same.
    back_->signal_clicked().connect([this] { model_.back(); });
    row->append(*back_);
    // Made without a title because it depends on the step; showStep fills it in before the
    // constructor ends.
    primary_ = vesk_controls::button({"", std::nullopt, "\u21A9"}, {VeskButtonStyle::Kind::label, VeskButtonStyle::Size::regular});
    primary_->set_valign(Gtk::Align::CENTER);
    primary_->signal_clicked().connect([this] { model_.next(); });
    row->append(*primary_);
    return row;
}

// Brings footer and area to the model's current step. It runs once from the constructor and then
// on each index change.
void OnboardingView::showStep(bool animated) {
    const int index = model_.index.get();
    OnboardingStep step = model_.step();
    if (marks_) marks_->setCurrent(index);
    back_->set_visible(index > 0);
    // Retitled in place: the button may be the one whose click moved the step.
    std::string title = onboarding_copy::primaryTitle(step, model_.isLast());
    // Relies on the button's child being a container whose first child is the title label. If that
    // is not a label, the visible text stays while the accessible name below still changes.
    if (auto* label = dynamic_cast<Gtk::Label*>(primary_->get_child()->get_first_child())) label->set_text(title);
    accessibility::label(*primary_, title);

    auto* root = VeskWindowRoot::of(*this);
    bool reduce = root && root->reduceMotion();
    // 1 brings the new screen in from the right, -1 from the left and 0 shows it at once.
    int direction = !animated ? 0 : model_.direction.get() == OnboardingModel::Direction::forward ? 1 : -1;
    // Building the screen also sets title_, so this has to come before the focus timer. The
    // welcome screen reads markHasPlayed while being built.
    area_->show(*screen(step), direction, reduce);
    // Set on leaving the welcome step, not on showing it: going back finds the mark at rest, while
    // a view rebuilt during the welcome step may still play it.
    if (step != OnboardingStep::welcome) model_.setMarkHasPlayed();
    if (!animated) return;
    // Waits for most of the slide before moving the focus. title_ is read when the timer fires, so
    // the focus goes to the title shown at that time.
    focus_.once(std::chrono::milliseconds(kTitleFocusMs), [this] {
        if (title_) title_->grab_focus();
    });
}

// Builds a new widget tree on each call; no screen is kept for going back. Each case goes through
// card() or a label method, which also points title_ at the new title.
Gtk::Widget* OnboardingView::screen(OnboardingStep step) {
    switch (step) {
        case OnboardingStep::welcome: return hung(!model_.markHasPlayed(), *welcomeLabel());
        case OnboardingStep::done: return hung(false, *doneLabel());
        case OnboardingStep::agents: return card(step, onboarding_steps::agents(services_.runtime, services_.live));
        case OnboardingStep::browsing: {
            // The importer is made when the step first shows.
            if (!services_.imports || services_.live.isOver()) return card(step, nullptr);
            return card(step, Gtk::make_managed<OnboardingImport>(services_.imports->importer(), services_.live));
        }
        case OnboardingStep::defaultBrowser: return card(step, onboarding_steps::defaultBrowser(services_.defaultBrowser));
        case OnboardingStep::privacy:
            return card(step, onboarding_steps::privacy(services_.gallery));
    }
    // A value outside the cases gets an empty box, because showStep dereferences the result.
    return Gtk::make_managed<Gtk::Box>();
}

namespace {

Gtk::Label* screenTitle(const std::string& value, const char* ink) {
    auto* title = text(value, {"vesk-displayL", ink, "vesk-onboarding-title"});
    // Only selectable labels take the focus; the selection it brings is not drawn.
    title->set_selectable(true);
    return title;
}

// A plaque's column, inset as every plaque's, starting with `title`; `plaque` holds it.
Gtk::Box* plaqueColumn(Gtk::Box& plaque, Gtk::Widget& title) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    column->set_margin_start(24);
    column->set_margin_end(24);
    column->set_margin_top(20);
    column->set_margin_bottom(22);
    column->append(title);
    plaque.append(*column);
    return column;
}

}  // namespace

Gtk::Widget* OnboardingView::card(OnboardingStep step, Gtk::Widget* content) {
    auto texts = textsOf(step);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    column->set_valign(Gtk::Align::START);
    column->append(*text(texts.eyebrow, {"vesk-eyebrow", "vesk-onboarding-eyebrow", "vesk-ink3"}));
    // The agents card starts with an empty title that is filled just below.
    auto* title = screenTitle(texts.title ? texts.title : "", "vesk-ink");
    title->set_margin_top(2);
    if (!texts.title) {
        auto follow = [this, title] { title->set_text(onboarding_copy::agentsTitle(readyAgents())); };
        // Called once directly, since the subscription reports later changes and the title would
        // otherwise stay empty until one came.
        follow();
        setting_form::follow(*title, services_.runtime.providers.changed(), follow);
    }
    column->append(*title);
    title_ = title;
    auto* body = text(texts.body, {"vesk-body", "vesk-ink2"});
    body->set_margin_top(6);
    column->append(*body);
    // The import step may pass no content; the heading and text then stand alone.
    if (content) {
        content->set_margin_top(20);
        column->append(*content);
    }
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    // No sideways scrolling, so long text wraps to the card's width; a body taller than the card
    // scrolls down.
    scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller->set_child(*column);
    scroller->add_css_class("vesk-onboarding-card");
    scroller->add_css_class("vesk-paper");
    scroller->add_css_class("vesk-elevation-card-on-wall");
    scroller->set_size_request(kCardWidth, kCardHeight);
    scroller->set_halign(Gtk::Align::CENTER);
    scroller->set_valign(Gtk::Align::END);
    // The top margin and card height fill the area exactly: 44 + 524 = 568, which is the view's
    // 640 less the 72 of the footer. Changing one of these numbers means adjusting the others.
    scroller->set_margin_top(kCardY);
    auto* area = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    area->append(*scroller);
    return area;
}

// Centres the mark above the given plaque for the first and last screens. `plays` decides whether
// the mark is animated or stands still.
Gtk::Widget* OnboardingView::hung(bool plays, Gtk::Widget& label) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 26);
    column->set_halign(Gtk::Align::CENTER);
    column->set_valign(Gtk::Align::CENTER);
    // Space below the centred column lifts it by half that amount, 4 of the 8.
    column->set_margin_bottom(8);
    auto* mark = Gtk::make_managed<VeskMarkInMotion>(72, true, plays);
    mark->set_halign(Gtk::Align::CENTER);
    column->append(*mark);
    label.add_css_class("vesk-plaque");
    label.set_size_request(420, -1);
    label.set_halign(Gtk::Align::CENTER);
    column->append(label);
    return column;
}

Gtk::Widget* OnboardingView::welcomeLabel() {
    auto* plaque = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    title_ = screenTitle("Welcome to Vesk", "vesk-plaque-ink");
    Gtk::Box* inner = plaqueColumn(*plaque, *title_);
    auto* tagline = text("Your browsing. Your agents. One window.", {"vesk-eyebrow", "vesk-onboarding-tagline", "vesk-plaque-ink3"});
    tagline->set_margin_top(4);
    inner->append(*tagline);
    return plaque;
}

Gtk::Widget* OnboardingView::doneLabel() {
    auto* plaque = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    title_ = screenTitle("Vesk is ready", "vesk-plaque-ink");
    Gtk::Box* inner = plaqueColumn(*plaque, *title_);
    // The lines are built inside the LiveBox so they can be made again when an agent becomes
    // ready. The title stays outside it, so a rebuild leaves title_ and its focus alone.
    auto* lines = Gtk::make_managed<LiveBox>([this](Gtk::Box& box) {
        auto ready = readyAgents();
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
        column->set_margin_top(14);
        // Linux key names run longer than 40 pt: the sentences start where the longest ends.
        auto keysColumn = Gtk::SizeGroup::create(Gtk::SizeGroup::Mode::HORIZONTAL);
        // The list of shortcuts depends on whether at least one agent is ready, not on which one.
        for (const auto& [keys, sentence] : onboarding_copy::doneLines(!ready.empty())) {
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
            row->set_baseline_position(Gtk::BaselinePosition::TOP);
            auto* key = text(keys, {"vesk-onboarding-keys", "vesk-plaque-ink3"});
            key->set_hexpand(false);
            // Undoes the wrapping set up by text(): a key name stays on one line at its natural
            // width, so the size group can measure the longest.
            key->set_max_width_chars(-1);
            key->set_wrap(false);
            // A minimum that grows with the text scale, rounded to whole pixels; longer names
            // widen the column beyond it.
            key->set_size_request(static_cast<int>(std::lround(vesk_text_scale::pt(40))), -1);
            // Key and sentence are set in different sizes, so they are lined up by baseline. The
            // row's top baseline position makes that the first line when the sentence wraps.
            key->set_valign(Gtk::Align::BASELINE);
            keysColumn->add_widget(*key);
            row->append(*key);
            auto* words = text(sentence, {"vesk-body", "vesk-plaque-ink"});
            words->set_valign(Gtk::Align::BASELINE);
            row->append(*words);
            accessibility::label(*row, "Shortcut " + keys + ". " + sentence);
            column->append(*row);
        }
        box.append(*column);
        // Shown while no agent is ready; it goes away with the next rebuild after one is.
        if (ready.empty()) {
            auto* note = text("Sign in to Claude Code or Codex any time in Settings \u203A Agents.", {"vesk-body", "vesk-plaque-ink3"});
            note->set_margin_top(12);
            box.append(*note);
        }
    });
    // Without this the lines and the note would keep the state from when the screen was built.
    lines->watch(services_.runtime.providers.changed());
    inner->append(*lines);
    return plaque;
}

}  // namespace vesk
