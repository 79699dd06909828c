// The note's rows under the text: where the task goes, the send button, the question which project
// is meant and the offer to allow edits.
#include "core/composer/composer_note_rules.h"
#include "core/composer/composer_workspace.h"
#include "ui/composer/composer_note.h"
#include "ui/composer/route_views.h"
#include "ui/design/accessibility.h"
#include "ui/design/activity_glyph.h"
#include "ui/design/symbols.h"

namespace vesk {
namespace {

using namespace composer_views;
using RD = ComposerModel::RouteDisplay;

}  // namespace

// Drops every row and builds new ones in one of three layouts. A problem comes first, even over a
// clarify state, and shows the route row with the problem below. Clarify replaces the route row
// with its own block. All other states get the route row, with the confirm row added for Confirm.
void ComposerNote::rebuildRows(const Display& display) {
    if (reasonPopover_) {
        // The popover is detached from its parent before it is deleted and before the rows are
        // taken apart.
        if (reasonPopover_->get_parent()) reasonPopover_->unparent();
        reasonPopover_.reset();
    }
    // These are plain pointers to buttons that go with the rows, so the list is emptied before the
    // rows are removed.
    rowMenus_.clear();
    while (auto* child = rows_.get_first_child()) rows_.remove(*child);
    // Both pointers name widgets just removed. routeRow or clarifyRows sets them again, whichever
    // runs.
    pickerAnchor_ = nullptr;
    optionsButton_ = nullptr;
    if (auto problem = model_.problem()) {
        auto* route = routeRow(display);
        route->add_css_class("vesk-composer-route");
        route->add_css_class("above-problem");
        rows_.append(*route);
        rows_.append(*problemRow(
            *problem, [this, problem = *problem] { act(problem); },
            [this, provider = problem->provider](Gtk::Widget& button) { showSignInHelp(provider, button); }));
    } else if (const auto* clarify = std::get_if<RD::Clarify>(&display)) {
        rows_.append(*clarifyRows(*clarify));
    } else {
        auto* route = routeRow(display);
        route->add_css_class("vesk-composer-route");
        rows_.append(*route);
        if (const auto* confirm = std::get_if<RD::Confirm>(&display)) rows_.append(*confirmRow(confirm->project));
    }
    // An open picker hung on the old anchor, so it has to be placed again on the new one.
    if (model_.pickerOpen.get()) followPicker();
}

// Besides returning the row, this sets pickerAnchor_ and optionsButton_, which the picker and the
// accessors of the note use. Both menus go through watchMenu so that an open one can hold back a
// rebuild.
Gtk::Widget* ComposerNote::routeRow(const Display& display) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    row->append(*watchMenu(menus_.attachmentMenu()));
    auto* where = destination(display);
    pickerAnchor_ = where;
    row->append(*where);
    row->append(*spacer(4));
    optionsButton_ = watchMenu(menus_.optionsMenu(display));
    row->append(*optionsButton_);
    // The button also stays active while a route is awaited, when canSend alone may be false.
    auto* send = sendButton(model_.sendTitle(false), model_.canSend() || model_.waitingForRoute.get(), false,
                            [this] { model_.send(false); });
    send->set_tooltip_text("Return to send \u00B7 Ctrl+Return to send and open");
    row->append(*send);
    return row;
}

// One widget for each routing state. Idle and Choosing return early with their own look; the other
// project and page states fill in the options of a shared chip. A click only sets pickerOpen in
// the model and does not open the popover here.
Gtk::Widget* ComposerNote::destination(const Display& display) {
    auto openPicker = [this] { model_.pickerOpen.set(true); };
    double cap = composer_note::nameCap(width_);
    if (std::holds_alternative<RD::Idle>(display)) {
        auto* button = Gtk::make_managed<Gtk::Button>();
        plain(*button);
        button->add_css_class("vesk-auto");
        auto* label = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
        // Qualified because the local box called label hides the helper function of that name.
        label->append(*composer_views::label("Auto"));
        label->append(*symbol("chevron.down", 9, nullptr));
        button->set_child(*label);
        button->set_tooltip_text("Vesk chooses a destination from your message \u00B7 Click to choose");
        accessibility::label(*button, "Automatic destination, choose a project");
        button->signal_clicked().connect(openPicker);
        return button;
    }
    if (std::holds_alternative<RD::Choosing>(display)) return routingCapsule(openPicker);
    DestinationChipOptions options;
    if (const auto* routed = std::get_if<RD::Routed>(&display)) {
        // The pigment is looked up by path and not by name, so two projects with the same name are
        // still looked up separately.
        options = {routed->best.project.name, book_.pigment(routed->best.project.path), std::nullopt, false, true, cap};
    } else if (const auto* chosen = std::get_if<RD::Chosen>(&display)) {
        options = {chosen->project.name, book_.pigment(chosen->project.path), std::nullopt, false, true, cap};
    } else if (const auto* confirm = std::get_if<RD::Confirm>(&display)) {
        options = {confirm->project.name, book_.pigment(confirm->project.path), std::nullopt, false, true, cap};
    } else if (const auto* onPage = std::get_if<RD::Page>(&display)) {
        // The page may be gone although the state still names it. The chip then shows the title
        // for an answer without a project, and no icon.
        TabPointer page = model_.page();
        options.name = page ? "This page" : model_.answerWithoutProjectTitle();
        if (page) options.favicon = FaviconMark{page->favicon.get(), onPage->url};
    } else if (const auto* continuing = std::get_if<RD::Continuing>(&display)) {
        options.name = continuing->projectName;
        if (continuing->isPage) options.favicon = FaviconMark{nullptr, "https://" + continuing->projectKey};
        else options.pigment = book_.pigment(continuing->projectKey);
        // A running thread keeps its project, so the chip has no chevron, is disabled and gets no
        // click action; the help text says how to change it.
        options.chevron = false;
        options.enabled = false;
        options.help =
            "This thread belongs to " + continuing->projectName + ". Start a new thread in Task options to change it.";
        return destinationChip(options, book_, nullptr);
    } else {
        // routeRow appends whatever comes back, so a widget is needed in any state. Clarify lands
        // here when a problem is shown at the same time.
        auto* empty = Gtk::make_managed<Gtk::Box>();
        return empty;
    }
    return destinationChip(options, book_, openPicker);
}

Gtk::Widget* ComposerNote::confirmRow(const AgentProject& project) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    column->append(*hairline());
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 9);
    row->add_css_class("vesk-composer-confirm");
    auto* pencil = symbol("pencil", 13);
    pencil->set_size_request(15, -1);
    row->append(*pencil);
    row->append(*label(composer_note::allowEditsTitle(project.name), {"title", "ink"}));
    row->append(*spacer(8));
    auto* readOnly =
        vesk_controls::button({"Read only"}, {VeskButtonStyle::Kind::secondary, VeskButtonStyle::Size::small});
    readOnly->set_valign(Gtk::Align::CENTER);
    readOnly->signal_clicked().connect([this] { model_.continueReadOnly(); });
    row->append(*readOnly);
    column->append(*row);
    return column;
}

// Builds the whole block for the question, from the message over the candidate cards to a bottom
// row. That row stands in for the route row, so it has its own attachment menu, options and send
// button and sets the same two pointers.
Gtk::Widget* ComposerNote::clarifyRows(const RD::Clarify& clarify) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    column->add_css_class("vesk-composer-clarify");
    column->append(*hairline());
    auto question = composer_note::question(clarify.message);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 7);
    line->add_css_class("vesk-composer-question");
    if (question.asks) {
        auto* glyph = Gtk::make_managed<ActivityGlyph>(12, false, "Written by Vesk");
        glyph->set_valign(Gtk::Align::CENTER);
        line->append(*glyph);
        line->append(*label("Which project?", {"title", "ink"}));
    }
    if (question.message) {
        // If the question asks, the fixed title stands first and the message follows in fainter
        // ink. If not, the message itself takes the title's style.
        auto* message = label(*question.message, {question.asks ? "message" : "title", question.asks ? "ink3" : "ink"});
        message->set_wrap(true);
        message->set_lines(2);
        message->set_ellipsize(Pango::EllipsizeMode::END);
        message->set_hexpand(true);
        line->append(*message);
    }
    column->append(*line);
    auto* cards = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
    cards->add_css_class("vesk-composer-candidates");
    // At most three cards, numbered from 1: five candidates give cards 1, 2 and 3, and the last
    // two are not shown.
    for (std::size_t i = 0; i < clarify.candidates.size() && i < 3; ++i) {
        const auto& candidate = clarify.candidates[i];
        bool selected = clarify.picked && *clarify.picked == candidate.project.path;
        // The project is copied into the callback, since clarify is a reference that need not last
        // until the click.
        cards->append(*candidateCard(candidate, static_cast<int>(i) + 1, selected, book_,
                                     [this, project = candidate.project] { model_.choose(project); }));
    }
    // A running search hides an earlier problem; one of the two lines is shown, not both.
    if (clarify.searchingDeeper) {
        auto* searching = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
        searching->set_size_request(-1, 28);
        searching->set_margin_start(12);
        searching->append(*Gtk::make_managed<ActivityGlyph>(12, false));
        searching->append(*label("Searching your project index\u2026", {"line", "ink2"}));
        cards->append(*searching);
    } else if (clarify.problem) {
        auto* problem = label(*clarify.problem, {"line", "ink2"});
        problem->set_wrap(true);
        problem->set_margin_start(12);
        problem->set_margin_end(12);
        cards->append(*problem);
    }
    column->append(*cards);
    column->append(*hairline());
    auto* bottom = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    bottom->add_css_class("vesk-composer-bottom");
    bottom->append(*watchMenu(menus_.attachmentMenu()));
    auto* choose = Gtk::make_managed<Gtk::Button>();
    plain(*choose);
    choose->add_css_class("vesk-auto");
    bool noProjects = true;
    // One available project is enough. A library whose projects are all unavailable counts as
    // empty and offers "Add folder".
    for (const auto& project : workspace_.projectLibrary.projects.get())
        if (workspace_.projectLibrary.availableProjectIDs.get().contains(project.path)) noProjects = false;
    if (noProjects) {
        choose->set_child(*label("Add folder"));
        choose->signal_clicked().connect([this] {
            // The function is empty until the owner of the note sets it; until then a click does
            // nothing.
            if (!chooseFolder) return;
            // The chooser may answer after the note has gone.
            chooseFolder(life_.guard([this](std::optional<AgentProject> project) {
                // No value means no folder was taken, and the choice stays as it was.
                if (project) model_.choose(*project);
            }));
        });
    } else {
        choose->set_child(*label("Choose a project"));
        choose->set_tooltip_text("Choose a project  Ctrl+P");
        choose->signal_clicked().connect([this] { model_.pickerOpen.set(true); });
    }
    // Set for both forms of the button, so the picker has an anchor here even when the button adds
    // a folder.
    pickerAnchor_ = choose;
    bottom->append(*choose);
    bottom->append(*spacer(8));
    optionsButton_ = watchMenu(menus_.optionsMenu(clarify));
    bottom->append(*optionsButton_);
    bottom->append(*sendButton(model_.sendTitle(false), model_.canSend(), false, [this] { model_.send(false); }));
    column->append(*bottom);
    return column;
}

}  // namespace vesk
