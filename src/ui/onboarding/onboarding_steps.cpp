/*
 * Builds the bodies of the agents, default browser and privacy steps, with the small pieces they
 * share with the import step: labels, cards, hairlines and the spinner. The agents and default
 * browser bodies are LiveBoxes that read their model afresh at each rebuild and ask it to refresh
 * when they come on screen. What the agents body must remember between rebuilds lives in a shared
 * AgentsState, through which runCheck() and the builder work together. The privacy page is plain
 * widgets, built once. The style rules for all of it are returned as one string by styles().
 */
#include "ui/onboarding/onboarding_steps.h"

#include <memory>
#include <set>

#include <gdkmm/clipboard.h>
#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/linkbutton.h>

#include "core/agents/agent_runtime.h"
#include "core/contentblocking/filter_lists.h"
#include "core/onboardingscreen/onboarding_copy.h"
#include "core/release/update_feed.h"
#include "core/toasts/announcement.h"
#include "ui/design/accessibility.h"
#include "ui/design/activity_glyph.h"
#include "ui/design/controls.h"
#include "ui/design/css_text.h"
#include "ui/design/live_view.h"
#include "ui/onboarding/onboarding_view.h"
#include "ui/settings/paintings_switch.h"
#include "ui/settings/setting_form.h"

namespace vesk::onboarding_steps {
namespace {

using Kind = AgentSetup::State::Kind;

// A line that keeps to its own width.
Gtk::Label* word(const std::string& value, std::initializer_list<const char*> classes) {
    // Starts from text() and takes back its wrapping, its width limit (-1 means none) and its
    // expanding, so the classes and left alignment stay the same for both kinds of label.
    auto* label = text(value, classes);
    label->set_wrap(false);
    label->set_max_width_chars(-1);
    label->set_hexpand(false);
    return label;
}

// What the agents body remembers while shown: a running check and the commands just copied.
struct AgentsState {
    // Set from the start of a refresh until its callback. It greys out "Check Again" and keeps a
    // second check from starting.
    bool checking = false;
    // Shared by pointer, so copy buttons made in later rebuilds look at the same set of commands
    // as the ones they replace.
    setting_form::CopiedCommands copied = std::make_shared<std::set<std::string>>();
    Lifetime::Watch live;  // over once the runtime is going
};

// How a state is shown in a row. `ok` colours both the glyph and the word: the ok colour when
// true, faint ink otherwise.
struct Look {
    const char* glyph;  // none: a spinner
    bool ok;
    const char* word;
};

// Only `ready` counts as ok; an unconfirmed sign-in stays faint. The switch has no default, so a
// compiler can warn when a new kind has no case, and the return below it covers a value outside
// the list.
Look lookOf(Kind kind) {
    switch (kind) {
        case Kind::ready: return {"checkmark.circle.fill", true, "Ready"};
        case Kind::needsUpdate: return {"arrow.up.circle", false, "Needs an update"};
        case Kind::unknown: return {"circle", false, "Sign-in not confirmed"};
        case Kind::checking: return {nullptr, false, "Checking\u2026"};
        case Kind::notInstalled: return {"circle.dashed", false, "Not installed"};
        case Kind::signedOut: return {"circle", false, "Not signed in"};
    }
    return {"circle", false, ""};
}

// Gives the line under the tool's name. A state's message is used for three kinds only, and an
// empty one adds no line; a missing tool shows its requirement instead. `checking` and `signedOut`
// get no detail even if a message is set.
std::optional<std::string> detailOf(const AgentSetup& setup) {
    switch (setup.state.kind) {
        case Kind::ready:
        case Kind::needsUpdate:
        case Kind::unknown:
            if (!setup.state.message.empty()) return setup.state.message;
            return std::nullopt;
        case Kind::notInstalled: return setup.requirement;
        default: return std::nullopt;
    }
}

Gtk::Widget* commandRow(const std::string& command, const std::shared_ptr<AgentsState>& state, LiveBox& owner) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    row->add_css_class("vesk-onboarding-command-row");
    row->set_size_request(-1, 28);
    auto* line = word(command, {"vesk-onboarding-command", "vesk-ink"});
    line->set_selectable(true);
    // A selectable label would otherwise take keyboard focus; this leaves the Tab key to the
    // buttons.
    line->set_can_focus(false);
    // A long command loses its middle on screen, so its start and end stay readable. The copy
    // button is given the full command, not the shortened view.
    line->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
    // word() turned expanding off. Turned on again, the command takes the spare width and the copy
    // button sits at the right edge.
    line->set_hexpand(true);
    line->set_valign(Gtk::Align::CENTER);
    row->append(*line);
    auto* copy = setting_form::copyButton(command, state->copied, owner);
    copy->set_valign(Gtk::Align::CENTER);
    row->append(*copy);
    return row;
}

Gtk::Widget* agentRow(const AgentSetup& setup, const std::shared_ptr<AgentsState>& state, LiveBox& owner) {
    auto look = lookOf(setup.state.kind);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    row->add_css_class("vesk-onboarding-agent-row");
    // A null glyph stands for the spinner. The cast gives both branches of the choice one pointer
    // type.
    Gtk::Widget* glyph = look.glyph ? static_cast<Gtk::Widget*>(vesk_controls::iconGlyph(look.glyph, 14)) : spinner(false);
    glyph->add_css_class(look.ok ? "vesk-onboarding-ok" : "vesk-ink3");
    // One fixed width for glyph and spinner, so names start at the same place in every row and do
    // not shift when a check ends.
    glyph->set_size_request(16, -1);
    // Keeps the glyph beside the name when details and commands make the row taller; centred, it
    // would drift down.
    glyph->set_valign(Gtk::Align::START);
    glyph->set_margin_top(2);
    row->append(*glyph);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 3);
    column->set_hexpand(true);
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    head->append(*text(displayName(setup.provider), {"vesk-onboarding-name", "vesk-ink"}));
    head->append(*word(look.word, {"vesk-onboarding-state", look.ok ? "vesk-onboarding-ok" : "vesk-ink3"}));
    column->append(*head);
    if (auto detail = detailOf(setup)) {
        auto* line = text(*detail, {"vesk-onboarding-small", "vesk-ink2"});
        line->set_selectable(true);
        line->set_can_focus(false);
        column->append(*line);
    }
    if (setup.installation) {
        auto* line = word(*setup.installation, {"vesk-onboarding-install", "vesk-ink3"});
        line->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
        line->set_hexpand(true);
        column->append(*line);
    }
    if (!setup.commands.empty()) {
        auto* commands = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
        commands->set_margin_top(4);
        for (const auto& command : setup.commands) commands->append(*commandRow(command, state, owner));
        column->append(*commands);
    }
    row->append(*column);
    // Gives the row one spoken name, such as the tool's name followed by "Ready", since the glyph
    // and its colour say nothing to a screen reader.
    accessibility::label(*row, displayName(setup.provider) + ", " + look.word);
    return row;
}

// Detects the tools and their sign-in again; at most one check at a time.
void runCheck(AgentRuntime& runtime, const std::shared_ptr<AgentsState>& state, LiveBox& owner, bool announce) {
    // Coming on screen and clicking the button both lead here. Whichever comes second during a
    // check is dropped, not queued, and after `live` is over the runtime is not touched.
    if (state->checking || state->live.isOver()) return;
    state->checking = true;
    // Shows the spinner and the greyed button. It waits for the signal to finish, because the
    // rebuild replaces the very button whose click may have led here.
    setting_form::afterSignal(owner, [&owner] { owner.rebuild(); });
    // The refresh may answer after the step has gone. The wrapper ties the rebuild to the owner's
    // life, while the callback holds the state by shared pointer.
    auto rebuild = setting_form::whileAlive(owner, [&owner] { owner.rebuild(); });
    runtime.refreshAuthentication([rebuild, state, announce, &runtime] {
        // Cleared before the rebuild, which reads it; the other way round the new body would still
        // show a spinner and a greyed button.
        state->checking = false;
        // Only a check the user asked for is announced. The statuses are read again here, so the
        // words describe the result and not what was known at the start.
        if (announce) announcement::post(AgentSetup::announcement(setups(runtime, runtime.isCheckingInstallations.get())),
                                         announcement::kMedium);
        rebuild();
    });
}

Gtk::Widget* worksNow() {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
    box->add_css_class("vesk-onboarding-sunk");
    box->set_margin_top(20);
    auto line = [box](const std::string& title, const std::string& body) {
        auto* label = text("", {"vesk-onboarding-small", "vesk-ink2"});
        // Both strings are escaped because set_markup() parses them: a bare "&" or "<" in the copy
        // would make the markup invalid. Only the title is bold.
        label->set_markup("<b>" + Glib::Markup::escape_text(title) + "</b>  " + Glib::Markup::escape_text(body));
        box->append(*label);
    };
    line("Works now", "Browsing, tabs, bookmarks, history, kept passages and search by exact words.");
    line("With an agent",
         "Tasks and questions from any page, tab groups on the start page, your days described in History, finding a "
         "page you remember, and Projects.");
    return box;
}

}  // namespace

Gtk::Box* raisedCard(int spacing) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, spacing);
    box->add_css_class("vesk-paper-raised");
    box->add_css_class("vesk-elevation-e1");
    box->add_css_class("vesk-onboarding-raised");
    return box;
}

Gtk::Widget* hairline() {
    auto* line = Gtk::make_managed<Gtk::Box>();
    line->add_css_class("vesk-onboarding-line");
    return line;
}

Gtk::Widget* spinner(bool delayed) {
    auto* made = Gtk::make_managed<Spinner>(13, false, delayed);
    made->setTint(VeskColor{VeskColor::Token::ink3});
    made->set_valign(Gtk::Align::CENTER);
    return made;
}

// A limit of one character keeps a long sentence from asking for its full length and widening the
// page; expanding then gives the label the width its parent has, and it wraps there. In a place
// where it cannot expand, it would end up very narrow, so short words beside other widgets use
// word().
Gtk::Label* text(const std::string& value, std::initializer_list<const char*> classes) {
    auto* label = Gtk::make_managed<Gtk::Label>(value);
    label->set_xalign(0);
    label->set_wrap(true);
    label->set_max_width_chars(1);
    label->set_hexpand(true);
    for (const char* each : classes) label->add_css_class(each);
    return label;
}

std::vector<AgentSetup> setups(const AgentRuntime& runtime, bool checking) {
    std::vector<AgentSetup> made;
    const auto& statuses = runtime.providers.get();
    // Follows the fixed order, not the map's, so rows keep their places as statuses arrive. A
    // provider with no status yet still gets an entry, made from a blank status that carries just
    // its name.
    for (AgentProvider provider : AgentSetup::order) {
        auto found = statuses.find(provider);
        made.emplace_back(found != statuses.end() ? found->second : AgentProviderStatus{provider}, checking);
    }
    return made;
}

namespace {

// The tools' rows (all, or `only`), the hint and "Check Again"; what works now under all of them.
Gtk::Widget* agentsBody(AgentRuntime& runtime, Lifetime::Watch live, std::optional<AgentProvider> only) {
    // Made outside the builder and captured by it: a state made inside would be new at each
    // rebuild and forget the running check and the copied commands.
    auto state = std::make_shared<AgentsState>();
    state->live = std::move(live);
    auto* body = Gtk::make_managed<LiveBox>([&runtime, state, only](Gtk::Box& box) {
        if (state->live.isOver()) return;
        // The cast holds because the LiveBox hands itself to its builder. The rows and the button
        // need it as the owner of their later rebuilds.
        auto& owner = static_cast<LiveBox&>(box);
        auto listed = setups(runtime, runtime.isCheckingInstallations.get());
        auto* rows = raisedCard();
        bool anyCommand = false;
        for (const auto& setup : listed) {
            if (only && setup.provider != *only) continue;
            // Asks the card, not the loop, whether a row came before. With `only` set to the
            // second provider the first is skipped, and a count of loop turns would put a line
            // above the single row.
            if (rows->get_first_child()) rows->append(*hairline());
            rows->append(*agentRow(setup, state, owner));
            // Gathered from the rows shown, so the hint about the terminal appears only when there
            // is a command to run.
            anyCommand = anyCommand || !setup.commands.empty();
        }
        box.append(*rows);
        auto* check = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
        check->set_margin_top(10);
        if (anyCommand) {
            auto* hint = word("Run these in a terminal, then choose Check Again.", {"vesk-onboarding-small", "vesk-ink3"});
            hint->set_valign(Gtk::Align::CENTER);
            check->append(*hint);
        }
        // An empty box that takes the spare width, which keeps the button at the right with or
        // without the hint.
        auto* space = Gtk::make_managed<Gtk::Box>();
        space->set_hexpand(true);
        check->append(*space);
        if (state->checking) check->append(*spinner(true));
        auto* again = vesk_controls::button({"Check Again"}, {VeskButtonStyle::Kind::secondary, VeskButtonStyle::Size::small});
        again->set_sensitive(!state->checking);
        again->set_valign(Gtk::Align::CENTER);
        // Holding the owner by reference works because the button is the owner's own child and
        // does not outlive it.
        again->signal_clicked().connect([&runtime, state, &owner] { runCheck(runtime, state, owner, true); });
        check->append(*again);
        box.append(*check);
        if (!only) box.append(*worksNow());
    });
    // The rows depend on both values: the first gives the statuses, the second tells setups()
    // whether installations are still being looked for.
    body->watch(runtime.providers.changed());
    body->watch(runtime.isCheckingInstallations.changed());
    // A check each time the step comes on screen, silently.
    body->signal_map().connect([&runtime, state, body] { runCheck(runtime, state, *body, false); });
    return body;
}

}  // namespace

Gtk::Widget* agents(AgentRuntime& runtime, Lifetime::Watch live) {
    return agentsBody(runtime, std::move(live), std::nullopt);
}

Gtk::Widget* signInHelp(AgentRuntime& runtime, AgentProvider provider, Lifetime::Watch live) {
    // Does not count on the walk-through having installed its styles before this body is shown;
    // agents() leaves that to its caller.
    installOnboardingStyles();
    return agentsBody(runtime, std::move(live), provider);
}

// Used both for the visible sentence and for the row's accessible name, so the two agree. `name`
// is read only when another browser is the default.
std::string defaultBrowserSentence(const DefaultBrowser::Status& status) {
    using S = DefaultBrowser::Status::Kind;
    switch (status.kind) {
        case S::vesk: return "Vesk is your default browser.";
        case S::other: return status.name + " is your default browser.";
        case S::none: return "No default browser is set.";
    }
    return {};
}

Gtk::Widget* defaultBrowser(DefaultBrowser& model) {
    auto* body = Gtk::make_managed<LiveBox>(
        [&model](Gtk::Box& box) {
            // One copy serves the whole build, so glyph, sentence, button and accessible name all
            // describe the same status.
            const auto status = model.status().get();
            bool isVesk = status.kind == DefaultBrowser::Status::Kind::vesk;
            auto* card = raisedCard();
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
            row->add_css_class("vesk-onboarding-status-row");
            auto* glyph = vesk_controls::iconGlyph(isVesk ? "checkmark.circle.fill" : "link", 14);
            glyph->add_css_class(isVesk ? "vesk-onboarding-ok" : "vesk-ink3");
            glyph->set_size_request(16, -1);
            row->append(*glyph);
            auto* sentence = text(defaultBrowserSentence(status), {"vesk-onboarding-status", "vesk-ink"});
            row->append(*sentence);
            if (!isVesk) {
                if (model.isRequesting().get()) row->append(*spinner(true));
                auto* make = vesk_controls::button({"Make Default Browser"},
                                                   {VeskButtonStyle::Kind::primary, VeskButtonStyle::Size::regular});
                // Greyed out while a request is under way, so a second click cannot send another,
                // and also where the model cannot make the request at all.
                make->set_sensitive(model.canRequest() && !model.isRequesting().get());
                make->set_valign(Gtk::Align::CENTER);
                make->signal_clicked().connect([&model] { model.makeDefault(); });
                row->append(*make);
            }
            accessibility::label(*row, defaultBrowserSentence(status));
            card->append(*row);
            box.append(*card);
            // A button that cannot work says why beside it.
            if (!isVesk && model.unavailable())
                box.append(*text(*model.unavailable(), {"vesk-onboarding-small", "vesk-ink2"}));
            // Not tied to the status: a failure the model still holds is shown even when Vesk is
            // the default.
            if (const auto& failure = model.failure().get()) box.append(*vesk_controls::errorLine(*failure));
        },
        Gtk::Orientation::VERTICAL, 10);
    body->watch(model.status().changed());
    body->watch(model.isRequesting().changed());
    body->watch(model.failure().changed());
    // The default can be changed outside Vesk while the step is off screen, so the model is asked
    // again each time the step appears.
    body->signal_map().connect([&model] { model.refresh(); });
    return body;
}

std::string privacyAddress() { return std::string("https://") + update_feed::kProductDomain + "/privacy.html"; }
std::string termsAddress() { return std::string("https://") + update_feed::kProductDomain + "/terms.html"; }

namespace {

// The card comes back with its heading in place; callers append their text below it, and the
// card's spacing of 6 sets the gap.
Gtk::Box* block(const std::string& symbol, const std::string& title) {
    auto* box = raisedCard(6);
    box->add_css_class("vesk-onboarding-block");
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    auto* glyph = vesk_controls::iconGlyph(symbol, 12);
    glyph->add_css_class("vesk-ink3");
    head->append(*glyph);
    head->append(*text(title, {"vesk-displayS", "vesk-ink"}));
    box->append(*head);
    return box;
}

Gtk::LinkButton* link(const std::string& address, const std::string& label, std::initializer_list<const char*> classes) {
    auto* button = Gtk::make_managed<Gtk::LinkButton>(address, label);
    button->add_css_class("vesk-link");
    for (const char* each : classes) button->add_css_class(each);
    return button;
}

}  // namespace

// `gallery` may be null; the sentence about paintings then stands without its switch. The result
// is not a LiveBox, so the copy on the page is fixed once it is built.
Gtk::Widget* privacy(GalleryModel* gallery) {
    const std::string host = update_feed::kProductDomain;
    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
    auto* blocks = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
    auto* here = block("lock", "On this computer");
    here->append(*text(
        "Tabs, bookmarks, history and the text of pages you read, kept passages, site data and your "
        "agents\u2019 threads. Bookmarks, zoom levels, your search engines, site permissions and "
        "open tabs go to your other machines only when you turn on Settings \u203A Sync, through your own Syncthing.",
        {"vesk-onboarding-small", "vesk-ink2"}));
    blocks->append(*here);
    auto* provider = block("terminal", "To your agent provider");
    auto* items = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 5);
    items->append(*text("OpenAI for Codex, Anthropic for Claude Code, under your account:", {"vesk-onboarding-small", "vesk-ink2"}));
    for (const auto& item : onboarding_copy::kToProviderItems) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
        auto* bullet = word("\u2022", {"vesk-onboarding-small", "vesk-ink3"});
        // The bullet is only decoration, and a screen reader would otherwise read it out before
        // each item.
        accessibility::hide(*bullet);
        // Keeps the bullet on the first line of an item that wraps.
        bullet->set_valign(Gtk::Align::START);
        row->append(*bullet);
        row->append(*text(item, {"vesk-onboarding-small", "vesk-ink2"}));
        items->append(*row);
    }
    provider->append(*items);
    blocks->append(*provider);
    page->append(*blocks);
    page->append(*text("Private windows send nothing. Pages with password or card fields never send their text.",
                       {"vesk-onboarding-small", "vesk-ink2"}));
    auto* updates = block("arrow.down.circle", "To " + host);
    updates->append(*text("Once a day, a check for a new version (your IP address and Vesk\u2019s version). Turn it off in "
                          "Settings \u203A General.",
                          {"vesk-onboarding-small", "vesk-ink2"}));
    page->append(*updates);
    // The name of the server is taken from the list's own address, so the heading follows if the
    // default list changes.
    auto* lists = block("hand.raised", "To " + filter_lists::host(filter_lists::kDefaultList));
    lists->append(
        *text("Once a week, a download of EasyList, the list of ads and trackers Vesk blocks (your IP address). "
              "Turn it off in Settings \u203A Privacy.",
              {"vesk-onboarding-small", "vesk-ink2"}));
    page->append(*lists);
    auto* paintings = block("paintpalette", "To the Art Institute of Chicago");
    auto* fetched = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    auto* sentence = text(paintings_switch::kSentence, {"vesk-onboarding-small", "vesk-ink2"});
    sentence->set_hexpand(true);
    fetched->append(*sentence);
    if (gallery) fetched->append(*paintings_switch::make(*gallery));
    paintings->append(*fetched);
    page->append(*paintings);

    auto* links = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 3);
    auto* full = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
    full->append(*word("The full list is at", {"vesk-onboarding-small", "vesk-ink3"}));
    // The label is shorter than the address it opens: it shows the host with "/privacy", while the
    // link goes to "/privacy.html".
    full->append(*link(privacyAddress(), host + "/privacy", {"vesk-onboarding-small", "vesk-onboarding-underlined"}));
    links->append(*full);
    auto* legal = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
    bool first = true;
    // Both pairs must have the same type, here a literal with a std::string, for the braces to
    // form one list. That list lives until the loop ends, so the references bound to it stay
    // valid.
    for (const auto& [label, address] : {std::pair{"Terms", termsAddress()}, std::pair{"Privacy", privacyAddress()}}) {
        // The dot goes before each link except the first, giving "Terms · Privacy" with none at
        // either end.
        if (!first) {
            auto* dot = word(" \u00B7 ", {"vesk-caption", "vesk-ink3"});
            accessibility::hide(*dot);
            legal->append(*dot);
        }
        first = false;
        legal->append(*link(address, label, {"vesk-caption", "vesk-ink3"}));
    }
    links->append(*legal);
    page->append(*links);
    return page;
}

// Rules for the import step's rows are here as well, so a class renamed here has to be renamed in
// that step too. Colours are named theme colours and not fixed values.
std::string styles() {
    std::string out = R"css(
.vesk-onboarding-raised { border-radius: 10px; }
.vesk-onboarding-line { background-color: @vesk_line; min-height: 0.5px; }
.vesk-onboarding-agent-row { padding: 12px 14px; }
.vesk-onboarding-status-row { padding: 12px 14px; }
.vesk-onboarding-block, .vesk-onboarding-import-row { padding: 11px 14px; }
.vesk-onboarding-digits { font-feature-settings: "tnum"; }
.vesk-onboarding-command-row { background-color: @vesk_paperSunk; border-radius: 6px; padding: 0 2px 0 10px; }
.vesk-onboarding-sunk { background-color: @vesk_paperSunk; border-radius: 8px; padding: 12px 14px; }
.vesk-onboarding-ok { color: @vesk_ok; }
.vesk-onboarding-command, .vesk-onboarding-install { font-family: monospace; }
.vesk-onboarding-underlined label { text-decoration: underline; color: @vesk_ink; }
)css";
    // Font sizes are kept out of the block above and go through css::sized(); the optional third
    // field adds more declarations to the same rule, such as a weight. A class like
    // "vesk-onboarding-command" therefore has its font family above and its size here.
    out += css::sized({
        {".vesk-onboarding-small", 12.5},
        {".vesk-onboarding-name", 13.5, " font-weight: 600;"},
        {".vesk-onboarding-state", 12.5, " font-weight: 500;"},
        {".vesk-onboarding-status", 13.5},
        {".vesk-onboarding-import-title", 13, " font-weight: 500;"},
        {".vesk-onboarding-install", 10.5},
        {".vesk-onboarding-command", 11.5},
    });
    return out;
}

}  // namespace vesk::onboarding_steps
