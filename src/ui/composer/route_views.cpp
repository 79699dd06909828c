/*
 * Makes the small widgets that the composer's views are put together from: rules, labels, icons,
 * the destination chip, candidate cards, the send button and the problem row, along with a
 * container that animates its rows into place. The makers return managed widgets, so the container
 * they are added to owns them, and they hold no state beyond the callbacks given to them. Larger
 * pieces are built from the helpers at the top. Decorative parts are hidden from assistive
 * technology, and the widget around them carries the spoken label.
 */
#include "ui/composer/route_views.h"

#include <algorithm>

#include <glibmm/markup.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/image.h>

#include "core/composer/reason_flow.h"
#include "ui/design/accessibility.h"
#include "ui/design/activity_glyph.h"
#include "ui/design/controls.h"
#include "ui/design/design_system.h"
#include "ui/design/favicon.h"
#include "ui/design/layouts.h"
#include "ui/design/seal_view.h"
#include "ui/design/symbols.h"
#include "ui/design/text_scale.h"
#include "ui/onboarding/onboarding_steps.h"

namespace vesk {

namespace composer_views {

Gtk::Widget* hairline() {
    auto* rule = Gtk::make_managed<Gtk::Box>();
    rule->add_css_class("vesk-hairline");
    rule->set_hexpand(true);
    accessibility::hide(*rule);
    return rule;
}

void plain(Gtk::Button& button) {
    button.add_css_class("vesk-plain");
    button.set_has_frame(false);
    // A click leaves the keyboard focus where it was, for example in the text being written.
    button.set_focus_on_click(false);
}

Gtk::Widget* spacer(int minimum) {
    auto* space = Gtk::make_managed<Gtk::Box>();
    space->set_hexpand(true);
    // The minimum holds when space runs out; otherwise the spacer takes what its neighbours leave.
    space->set_size_request(minimum, -1);
    return space;
}

Gtk::Label* label(const std::string& text, std::initializer_list<const char*> classes) {
    auto* made = Gtk::make_managed<Gtk::Label>(text);
    made->set_xalign(0);
    for (const char* each : classes) made->add_css_class(each);
    return made;
}

Gtk::Widget* symbol(const std::string& name, double size, const char* colourClass) {
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(symbols::iconName(name));
    // Adding 0.5 before the cast rounds to the nearest pixel: a scaled size of 9.5 becomes 10, and
    // 9.4 becomes 9. A null colour class adds none.
    image->set_pixel_size(static_cast<int>(vesk_text_scale::pt(size) + 0.5));
    if (colourClass) image->add_css_class(colourClass);
    // An icon says nothing to a screen reader, so whatever holds it needs a label of its own.
    accessibility::hide(*image);
    return image;
}

Gtk::Widget* favicon(const FaviconMark& mark, double size, VeskColor::Token surface) {
    auto* icon = Gtk::make_managed<FaviconView>(size, VeskColor{surface});
    icon->setIcon(mark.image);
    icon->setPageURL(mark.pageURL);
    icon->set_valign(Gtk::Align::CENTER);
    return icon;
}

Gtk::Label* reasonText(const std::string& reason) {
    std::string markup;
    for (const auto& run : ReasonText::runs(reason)) {
        // Escaped before the span is put around it, so a reason with < or & in it shows as written
        // and cannot break the markup. The grey behind code is about 18% opaque (2e is 46 of 255)
        // and so tints whatever surface lies below.
        std::string text = Glib::Markup::escape_text(run.text);
        markup += run.isCode ? "<span font_family=\"monospace\" size=\"92%\" background=\"#8080802e\">" + text + "</span>"
                             : text;
    }
    auto* made = Gtk::make_managed<Gtk::Label>();
    made->set_markup(markup);
    made->set_wrap(true);
    made->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    made->set_xalign(0);
    made->add_css_class("vesk-reason");
    made->add_css_class("ink2");
    // Replaces the marked-up text for screen readers with the spoken form of the same reason.
    accessibility::label(*made, ReasonText::spoken(reason));
    return made;
}

}  // namespace composer_views

using namespace composer_views;

LiftingRows::LiftingRows() : Gtk::Box(Gtk::Orientation::VERTICAL) {}

// The tick callback captures this, so it must not outlive the rows.
LiftingRows::~LiftingRows() { tick_.stop(); }

// Drops the level to 0 without a transition, then starts towards 1 from the same instant, so a
// call during a running lift begins it again. The tick is started only if idle, and one callback
// serves overlapping lifts.
void LiftingRows::lift() {
    double now = VeskFade::now();
    shown_.set(0, std::nullopt, now);
    shown_.set(1, VeskMotion::chosen(VeskMotion::lift, DesignSystem::shared().reduceMotion()), now);
    queue_draw();
    tick_.startIfIdle(*this, [this](const Glib::RefPtr<Gdk::FrameClock>&) {
        // Queued before asking whether to go on, so the last tick still draws the rows at rest.
        queue_draw();
        return lifting();
    });
}

// Rises from 6 points below while it fades in; the spring may carry it a little past its place.
void LiftingRows::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    double level = shown_.level(VeskFade::now());
    // At rest the rows are drawn directly, without a transform or an opacity layer.
    if (level == 1) return Gtk::Box::snapshot_vfunc(snapshot);
    GtkSnapshot* raw = snapshot->gobj();
    gtk_snapshot_save(raw);
    if (!DesignSystem::shared().reduceMotion()) {
        // Level 0 draws 6 below, 0.5 draws 3 below, and a spring at 1.05 draws 0.3 above. With
        // reduced motion this shift is left out and only the fade remains.
        graphene_point_t offset = GRAPHENE_POINT_INIT(0.f, static_cast<float>(6 * (1 - level)));
        gtk_snapshot_translate(raw, &offset);
    }
    // The spring can pass 1, which is no valid opacity, hence the clamp. The pop and restore below
    // must match this push and the save in reverse order.
    gtk_snapshot_push_opacity(raw, std::clamp(level, 0.0, 1.0));
    Gtk::Box::snapshot_vfunc(snapshot);
    gtk_snapshot_pop(raw);
    gtk_snapshot_restore(raw);
}

// Builds the button that names where the task will go. A pigment takes precedence over a favicon,
// and with neither the chip starts with the name. The callback may be empty, in which case the
// button is made without a click handler.
Gtk::Button* destinationChip(const DestinationChipOptions& options, const SealBook& book, std::function<void()> action) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    plain(*button);
    button->add_css_class("vesk-destination");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 7);
    if (options.pigment) {
        row->append(*Gtk::make_managed<Seal>(*options.pigment, seal_view::Options{book.monogram(options.name), 18}));
    } else if (options.favicon) {
        row->append(*favicon(*options.favicon, 16, VeskColor::Token::paperRaised));
    }
    // A cap from the caller is used as it stands, while the default of 220 grows with the text
    // scale. The cast drops any fraction.
    double cap = options.nameCap ? *options.nameCap : vesk_text_scale::pt(220);
    auto* name = Gtk::make_managed<ShortName>(options.name, static_cast<int>(cap));
    name->label().add_css_class("name");
    name->label().add_css_class("ink");
    row->append(*name);
    if (options.bestMatch) row->append(*label("Best match", {"best-match"}));
    if (options.chevron) row->append(*symbol("chevron.down", 9.5));
    button->set_child(*row);
    button->set_tooltip_text(options.help ? *options.help : options.name + " · Choose a project  Ctrl+P");
    // Read as, for example, "To Notes, best match"; the visible badge alone would not be part of
    // the button's label.
    accessibility::label(*button, "To " + options.name + (options.bestMatch ? ", best match" : ""));
    button->set_sensitive(options.enabled);
    if (action) button->signal_clicked().connect(std::move(action));
    return button;
}

// The capsule is a plain box, so clicks come through a gesture instead of a button's signal. Its
// status role marks it as a progress message for assistive technology. An empty callback is
// allowed, as it is tested on each release.
Gtk::Widget* routingCapsule(std::function<void()> tapped) {
    auto* capsule = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    capsule->add_css_class("vesk-routing-capsule");
    capsule->set_valign(Gtk::Align::CENTER);
    capsule->append(*Gtk::make_managed<ActivityGlyph>(12, false));
    capsule->append(*label("Choosing a project\u2026"));
    g_object_set(capsule->gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_STATUS, nullptr);
    accessibility::label(*capsule, "Choosing a project");
    auto click = Gtk::GestureClick::create();
    click->signal_released().connect([tapped](int, double, double) {
        if (tapped) tapped();
    });
    capsule->add_controller(click);
    return capsule;
}

// A docked button is large, any other regular. The callback is connected without a test, so it
// must hold a function.
Gtk::Button* sendButton(const std::string& title, bool enabled, bool docked, std::function<void()> action) {
    auto* button = vesk_controls::button({title, std::nullopt, std::string("\u21A9")},
                                         {VeskButtonStyle::Kind::primary,
                                          docked ? VeskButtonStyle::Size::large : VeskButtonStyle::Size::regular});
    button->set_sensitive(enabled);
    button->set_valign(Gtk::Align::CENTER);
    button->set_focus_on_click(false);
    // Set to the title alone, so the return arrow drawn beside it is not read out.
    accessibility::label(*button, title);
    button->signal_clicked().connect(std::move(action));
    return button;
}

// Builds one choice of project: seal, name, optional reason and a number badge. The number is both
// the badge and the digit in the tooltip, so card 2 shows "Ctrl+2"; the caller must keep it in
// step with its own keys. Selection is fixed when the card is made, so another choice needs new
// cards or an update from outside.
Gtk::Button* candidateCard(const RouteCandidate& candidate, int number, bool selected, const SealBook& book,
                           std::function<void()> action) {
    const AgentProject& project = candidate.project;
    auto* button = Gtk::make_managed<Gtk::Button>();
    plain(*button);
    button->add_css_class("vesk-candidate");
    if (selected) button->add_css_class("selected");
    button->set_size_request(-1, 56);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    // The colour is looked up by path and the monogram by name, so two projects of the same name
    // can still differ in colour.
    auto* seal = Gtk::make_managed<Seal>(book.pigment(project.path), seal_view::Options{book.monogram(project.name), 22});
    seal->set_valign(Gtk::Align::START);
    seal->set_margin_top(2);
    row->append(*seal);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 1);
    texts->set_hexpand(true);
    auto* name = label(project.name, {"name", "ink"});
    name->set_ellipsize(Pango::EllipsizeMode::END);
    texts->append(*name);
    // An empty reason adds no label, which leaves the name alone in the column. A long one wraps
    // to two lines and then ends in an ellipsis.
    if (!candidate.reason.empty()) {
        auto* reason = label(candidate.reason, {"reason", "ink2"});
        reason->set_wrap(true);
        reason->set_lines(2);
        reason->set_ellipsize(Pango::EllipsizeMode::END);
        texts->append(*reason);
    }
    row->append(*texts);
    auto* badge = label(std::to_string(number), {"badge"});
    badge->set_xalign(0.5);
    badge->set_valign(Gtk::Align::START);
    row->append(*badge);
    button->set_child(*row);
    button->set_tooltip_text(project.name + "  Ctrl+" + std::to_string(number));
    accessibility::label(*button, project.name + ", " + candidate.reason);
    if (selected)
        gtk_accessible_update_state(GTK_ACCESSIBLE(button->gobj()), GTK_ACCESSIBLE_STATE_SELECTED, TRUE, -1);
    button->signal_clicked().connect(std::move(action));
    return button;
}

// Shows a problem under a hairline with up to two buttons. Sign-in appears only for agentNotReady
// and only when a callback for it was given; the other button appears only when the problem has an
// action title, and without one the action is dropped.
Gtk::Widget* problemRow(const ComposerModel::Problem& problem, std::function<void()> action,
                        std::function<void(Gtk::Widget&)> signIn) {
    using Kind = ComposerModel::Problem::Kind;
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    column->append(*hairline());
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 9);
    row->add_css_class("vesk-composer-problem");
    const char* icon = "globe";
    bool bad = false;
    // Icon and colour go together: agentMissing, routerUnreachable and projectRefused get the
    // warning mark in the "bad" colour, the others a quiet icon in "ink3". A kind without a case
    // here would keep the globe.
    switch (problem.kind) {
    case Kind::agentMissing: icon = "exclamationmark.circle"; bad = true; break;
    case Kind::agentNotReady: icon = "key"; break;
    case Kind::noAgents: icon = "terminal"; break;
    case Kind::routerUnreachable:
    case Kind::projectRefused:
        icon = "exclamationmark.circle";
        bad = true;
        break;
    case Kind::offline:
    case Kind::offlineConversation: icon = "globe"; break;
    }
    row->append(*symbol(icon, 13.5, bad ? "bad" : "ink3"));
    auto* message = label(problem.message(), {"message", "ink"});
    message->set_wrap(true);
    message->set_lines(2);
    message->set_ellipsize(Pango::EllipsizeMode::END);
    message->set_hexpand(true);
    row->append(*message);
    if (signIn && problem.kind == Kind::agentNotReady) {
        auto* button =
            vesk_controls::button({"Sign In\u2026"}, {VeskButtonStyle::Kind::secondary, VeskButtonStyle::Size::small});
        button->set_valign(Gtk::Align::CENTER);
        // The callback receives the button itself, so that what it opens can point at it.
        button->signal_clicked().connect([button, signIn = std::move(signIn)] { signIn(*button); });
        row->append(*button);
    }
    if (auto title = problem.actionTitle()) {
        auto* button = vesk_controls::button({*title}, {VeskButtonStyle::Kind::secondary, VeskButtonStyle::Size::small});
        button->set_valign(Gtk::Align::CENTER);
        button->signal_clicked().connect(std::move(action));
        row->append(*button);
    }
    column->append(*row);
    g_object_set(column->gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_GROUP, nullptr);
    accessibility::label(*column, problem.message());
    return column;
}

// Shows the sign-in steps in a popover that points at the button. The caller owns the popover
// through the reference, which keeps it alive after this returns, and has to unparent it before
// the parent goes away.
void popUpSignInHelp(std::unique_ptr<Gtk::Popover>& popover, Gtk::Widget& parent, Gtk::Widget& button,
                     AgentRuntime& runtime, AgentProvider provider, Lifetime::Watch live) {
    // An earlier popover is detached before the next line destroys it; GTK expects a popover to be
    // unparented by whoever parented it.
    if (popover && popover->get_parent()) popover->unparent();
    popover = std::make_unique<Gtk::Popover>();
    accessibility::label(*popover, "Sign in");
    popover->add_css_class("vesk-composer-popover");
    popover->add_css_class("plain");
    popover->set_parent(parent);
    auto* help = onboarding_steps::signInHelp(runtime, provider, std::move(live));
    help->set_margin(14);
    help->set_size_request(360, -1);
    popover->set_child(*help);
    graphene_rect_t bounds;
    // The popover hangs on the parent, not on the button, so the button's bounds are converted to
    // the parent's coordinates. If they cannot be computed, no rectangle is set and the popover
    // points at the parent as a whole.
    if (gtk_widget_compute_bounds(button.gobj(), parent.gobj(), &bounds)) {
        popover->set_pointing_to(Gdk::Rectangle(static_cast<int>(bounds.origin.x), static_cast<int>(bounds.origin.y),
                                                static_cast<int>(bounds.size.width),
                                                static_cast<int>(bounds.size.height)));
    }
    popover->popup();
}

}  // namespace vesk
