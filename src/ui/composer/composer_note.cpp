/*
 * Builds the note as a vertical box holding the attached context, the text field and the rows that
 * say where the task goes. Typing and clicks call the model. The model's and workspace's signals
 * then ask for a refresh, which compares signature strings and rebuilds the header or the rows
 * when their signature differs. The rows wait while one of their menus is open, because rebuilding
 * them would take the open menu away. The picker, the page element, the reading and the sign-in
 * help open in popovers parented to the note, and release() must detach them before the note goes.
 */
#include "ui/composer/composer_note.h"

#include <algorithm>
#include <utility>

#include <gtkmm/menubutton.h>

#include "core/base/main_loop.h"
#include "core/base/next_turn.h"
#include "core/commands/composer_keys.h"
#include "core/composer/composer_note_rules.h"
#include "core/composer/composer_workspace.h"
#include "ui/composer/composer_styles.h"
#include "ui/composer/context_chips.h"
#include "ui/composer/project_picker.h"
#include "ui/composer/reading_block_sheet.h"
#include "ui/composer/route_views.h"
#include "ui/design/accessibility.h"
#include "ui/design/activity_glyph.h"
#include "ui/design/symbols.h"
#include "ui/design/text_scale.h"
#include "ui/spelling/field_spelling.h"

namespace vesk {
namespace {

using namespace composer_views;
using RD = ComposerModel::RouteDisplay;
using Problem = ComposerModel::Problem;

double lineHeight() { return vesk_text_scale::pt(23); }

// A popover of the note under what opened it, read by `name`; `autohide` as GTK's.
std::unique_ptr<Gtk::Popover> notePopover(Gtk::Widget& note, bool autohide, const std::string& name) {
    auto popover = std::make_unique<Gtk::Popover>();
    accessibility::label(*popover, name);
    popover->add_css_class("vesk-composer-popover");
    popover->set_has_arrow(false);
    popover->set_autohide(autohide);
    popover->set_halign(Gtk::Align::START);
    popover->set_position(Gtk::PositionType::BOTTOM);
    // The caller's unique_ptr holds the popover while GTK sees it as a child of the note, so it
    // has to be unparented before the note is finalized; release() does that.
    popover->set_parent(note);
    return popover;
}

}  // namespace

// The header, the field and the popovers are made before observe() and refresh(), because both use
// them. The menus hold references into the workspace, which may end before the note does, so
// workspaceAlive_ is kept to ask whether it is still there.
ComposerNote::ComposerNote(ComposerModel& model, ComposerWorkspace& workspace, bool docked, double width)
    : Gtk::Box(Gtk::Orientation::VERTICAL),
      model_(model),
      workspace_(workspace),
      menus_(*this, model,
             {workspace.router, workspace.access, workspace.allowWebsiteInteraction, workspace.projectLibrary,
              workspace.actions}),
      docked_(docked),
      width_(width),
      workspaceAlive_(workspace.actions.lifetime()) {
    composer_styles::install();
    add_css_class("vesk-composer-note");
    add_css_class(docked ? "vesk-elevation-e1" : "vesk-elevation-e3");
    if (docked) add_css_class("docked");
    set_overflow(Gtk::Overflow::HIDDEN);
    set_valign(Gtk::Align::START);
    // GTK takes a widget's role only before its accessible is realized, so it is set while the
    // note is being built.
    g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_GROUP, nullptr);
    setWidth(width);

    replying_.add_css_class("vesk-composer-replying");
    replying_.set_xalign(0);
    replying_.set_ellipsize(Pango::EllipsizeMode::END);
    append(replying_);
    header_.add_css_class("vesk-composer-header");
    append(header_);
    textRegion_.add_css_class("vesk-composer-text");
    makeField();
    textRegion_.append(*field_);
    append(textRegion_);
    append(rows_);

    pickerPopover_ = notePopover(*this, true, "Choose a project");
    // A click outside closes the popover without the model knowing, so the closing is written
    // back. When followPicker() closed it, pickerOpen is already false and is not set again.
    pickerPopover_->signal_closed().connect([this] {
        if (model_.pickerOpen.get()) model_.pickerOpen.set(false);
    });
    // These two do not autohide: GTK gives an autohide popover a grab and closes it on a click
    // elsewhere, which would stop the typing in the field beneath.
    auto element = notePopover(*this, false, "Page element");
    auto reading = notePopover(*this, false, "Reading the page");
    reading->add_css_class("vesk-reading-popover");
    // The closing handlers are connected here, while the note still holds all three popovers; the
    // next lines move two of them into the objects that run them.
    for (auto* popover : {pickerPopover_.get(), element.get(), reading.get()}) keepCaretOnClose(*popover);
    element_ = std::make_unique<ElementPopover>(
        static_cast<ElementPopover::Host&>(*this), model_,
        ElementPopoverServices{workspace.inputFilter, workspace.draftsDirectory}, std::move(element));
    reading_ = std::make_unique<ReadingPopover>(static_cast<ReadingPopover::Host&>(*this), model_, std::move(reading));
    insert_action_group("composer", menus_.actions());

    observe();
    refresh();
    // A note made after a focus request takes the focus once it is shown.
    if (model_.focusRequest.get() != 0) followFocusRequest();
}

// Ties the field to the model's text in both directions: edits go to the model here, and observe()
// writes the model's text back into the field.
void ComposerNote::makeField() {
    field_ = Gtk::make_managed<VeskTextArea>("", "Task or question", 2, 8, lineHeight());
    field_->view().set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
    field_->view().add_css_class("vesk-composer-field");
    field_spelling::attach(field_->view());
    field_->handle = [this](const ComposerKey& key) { return handle(key); };
    // Guarded by the workspace's lifetime, since the focus can still change after the workspace
    // has ended, and the model must not be called then.
    field_->focusChanged = workspaceAlive_.guard([this](bool focused) {
        model_.focusChanged(focused);
        if (focused) add_css_class("focused");
        else remove_css_class("focused");
    });
    field_->dropped = [this](const std::vector<std::string>& links) { model_.attach(links, {}); };
    field_->replaceText(model_.text.get());
    field_->signalEdited().connect([this](const std::string& text) {
        // The comparison ends the loop between field and model: text that came from the model is
        // not set on it again.
        if (text != model_.text.get()) model_.setText(text);
    });
}

void ComposerNote::observe() {
    // The text has its own observer because it must also reach the field; the signals below only
    // ask for a refresh.
    links_ += model_.text.observe([this] {
        field_->replaceText(model_.text.get());
        scheduleRefresh();
    });
    // A value that the header or the rows show needs its signal in this list. Without it, a change
    // of that value alone stays unseen until something else asks for a refresh.
    for (auto* signal :
         {&model_.changed, &model_.chips.changed(), &model_.candidates.changed(), &model_.waitingForRoute.changed(),
          &model_.destination.changed(), &model_.isOffline.changed(), &workspace_.targetThreadID.changed(),
          &workspace_.provider.changed(), &workspace_.access.changed(), &workspace_.allowWebsiteInteraction.changed(),
          &workspace_.projectLibrary.projects.changed()}) {
        links_ += signal->connect([this] { scheduleRefresh(); });
    }
    links_ += model_.pickerOpen.observe([this] { followPicker(); });
    links_ += model_.openElementID.observe([this] { element_->follow(); });
    links_ += model_.focusRequest.observe([this] { followFocusRequest(); });
    links_ += model_.readingSheet.observe([this] { followReadingSheet(); });
}

// Lets go of the popovers when GTK disposes the note, which comes before the destructor.
void ComposerNote::release() {
    // Cleared first, because taking the popovers apart can move the focus, and that must not call
    // back into the model while the note is being disposed.
    if (field_) field_->focusChanged = nullptr;
    // These are plain pointers to buttons that the rows own, so they are dropped before GTK
    // destroys the rows.
    rowMenus_.clear();
    links_.cut();
    pageIconLink_.cut();
    reading_->release();
    if (sheet_) sheet_->hide();
    element_->release();
    // A popover may never have been made, or may already be detached, so both are checked before
    // unparenting.
    for (auto* popover : {&pickerPopover_, &reasonPopover_, &signInPopover_}) {
        if (*popover && (*popover)->get_parent()) (*popover)->unparent();
    }
}

void ComposerNote::setWidth(double width) {
    width_ = width;
    // A height of -1 leaves an undocked note to its natural height, so it grows with its text and
    // rows; docked it asks for the fixed dockedHeight.
    set_size_request(static_cast<int>(width), docked_ ? static_cast<int>(dockedHeight) : -1);
}

// Returns true when the key was used here, and false to leave it to the field's usual handling.
bool ComposerNote::handle(const ComposerKey& key) {
    using Kind = ComposerKey::Kind;
    // Docked among other controls, Tab leaves the field; Ctrl+P opens the picker.
    if (key.kind == Kind::cycle && docked_) return false;
    switch (key.kind) {
    case Kind::cycle: model_.cycle(key.forward); break;
    case Kind::pick: model_.pick(key.index); break;
    case Kind::send: model_.send(false); break;
    case Kind::sendAndOpen: model_.send(true); break;
    // Only the model's flag is flipped; its observer, followPicker(), opens or closes the popover.
    // The same shortcut therefore closes an open picker.
    case Kind::chooseProject: model_.pickerOpen.set(!model_.pickerOpen.get()); break;
    case Kind::toggleAccess: model_.toggleAccess(); break;
    case Kind::escape: model_.escape(); break;
    case Kind::pointAt: model_.pointAt(); break;
    }
    return true;
}

void ComposerNote::scheduleRefresh() {
    refreshSoon_.ask(life_, [this] { refresh(); });
}

// Brings the note in line with the model. The cheap parts are set every time, while the header and
// the rows are rebuilt only on a changed signature, so that unrelated changes do not replace
// buttons in use.
void ComposerNote::refresh() {
    if (workspaceAlive_.isOver()) return;
    followPageIcon();
    const AgentThread* target = workspace_.actions.targetThread();
    replying_.set_visible(target != nullptr);
    if (target) replying_.set_text("Replying in \u201C" + target->title + "\u201D");
    field_->setPlaceholder(composer_note::placeholder(target != nullptr, docked_, model_.page() != nullptr));
    accessibility::label(*this, composer_note::cardLabel(model_.isPageQuestion(), model_.page() != nullptr));
    rebuildHeader();
    reading_->followOffer();
    Display display = model_.routeDisplay();
    // Fetched before the rows are built, because the destination and the candidate cards take
    // their colours from it.
    book_ = workspace_.actions.projectSeals();
    std::string signature = rowsSignature(display);
    // The old signature is kept on this way out. The refresh asked for when the menu closes
    // therefore still finds a difference and builds the rows then.
    if (signature != rowsSignature_ && rowsHeld()) return;
    if (signature != rowsSignature_) {
        rowsSignature_ = signature;
        rebuildRows(display);
    }
    // The rows lift only when the route itself changes, not for a new thread title or access. On
    // the first refresh routeKey_ is empty, so nothing lifts.
    std::string key = composer_note::routeKey(display, model_.problem());
    if (routeKey_ && *routeKey_ != key) rows_.lift();
    routeKey_ = key;
    // Opens a picker that followPicker() put off because a menu was open. The flag is cleared in
    // either case, and pickerOpen is read again because the picker may have been called off
    // meanwhile.
    if (std::exchange(pickerWaits_, false) && model_.pickerOpen.get()) followPicker();
}

// Reads the buttons through plain pointers, which is why rebuildRows() empties the list before it
// removes the rows.
bool ComposerNote::rowsHeld() const {
    return std::ranges::any_of(rowMenus_, [](Gtk::MenuButton* button) {
        auto* menu = button->get_popover();
        return menu && menu->get_visible();
    });
}

// The rows that changed while the menu was open are built once it has closed.
Gtk::MenuButton* ComposerNote::watchMenu(Gtk::MenuButton* button) {
    // Every button given here is remembered for rowsHeld() until the next rebuild, and is returned
    // so that the call can stand inside an append.
    rowMenus_.push_back(button);
    auto* menu = button->get_popover();
    if (!menu) return button;
    keepCaretOnClose(*menu);
    menu->signal_closed().connect(life_.guard([this] {
        scheduleRefresh();
        returnFocusAfterMenu();
    }));
    return button;
}

void ComposerNote::returnFocusAfterMenu() {
    // Left to a later turn so that the item picked in the menu can act first. If it opened the
    // picker or the route's reason, that popover is visible by then and the focus stays with it.
    main_loop::soon(life_, [this] {
        if (!field_->view().get_root() || rowsHeld()) return;
        for (Gtk::Popover* popover :
             {pickerPopover_.get(), &element_->popover(), &reading_->popover(), reasonPopover_.get()})
            if (popover && popover->get_visible()) return;
        // The buffer keeps its caret while the view is out of focus.
        field_->view().grab_focus();
    });
}

void ComposerNote::rebuildHeader() {
    std::vector<ComposerChip> visible;
    std::string signature;
    for (const auto& chip : model_.chips.get()) {
        // An unattached chip is left out of the header unless it is a reading offer, which has to
        // be seen to be accepted.
        if (!chip.attached && !chip.is<ReadingOffer>()) continue;
        visible.push_back(chip);
        // An attached chip with the id "element:7" and the label "Buy" adds "element:7+Buy|".
        // Attaching, removing or renaming a chip thus changes the signature.
        signature += chip.id() + (chip.attached ? "+" : "-") + chip.label() + "|";
    }
    // The icon's address stands for its content, so an icon that arrives later as a new object
    // changes the signature.
    if (SiteIconPointer icon = pageIcon()) signature += std::to_string(reinterpret_cast<std::uintptr_t>(icon.get()));
    bool canPoint = model_.canPoint();
    signature += canPoint ? "|point" : "";
    signature += "|" + std::to_string(static_cast<int>(model_.provider()));
    bool shown = !visible.empty() || canPoint;
    // Visibility and the text's spacing class are set before the early return below, so they are
    // right even when the chips need no rebuild.
    header_.set_visible(shown);
    if (!shown) textRegion_.remove_css_class("under-header");
    else textRegion_.add_css_class("under-header");
    if (signature == headerSignature_) return;
    headerSignature_ = signature;
    // Removing the managed row destroys it, so the pointer is cleared at once; readingChip() and
    // elementChip() then answer null instead of reaching into a dead widget.
    if (chipsRow_) header_.remove(*chipsRow_);
    chipsRow_ = nullptr;
    if (!shown) return;
    ContextChipsActions actions;
    if (canPoint) {
        actions.point = [this] { model_.pointAt(); };
        // The shortcut in the hint is taken from the table of claimed keys, so the two cannot
        // disagree. If several combinations point, the last one is shown.
        for (const auto& [combo, action] : composer_keys::claims()) {
            if (auto* key = std::get_if<ComposerKey>(&action); key && key->kind == ComposerKey::Kind::pointAt)
                actions.pointShortcut = combo.description();
        }
    }
    actions.detailsOnly = [this](const PointedElement& element) { return element_->detailsOnly(element); };
    actions.agentName = displayName(model_.provider());
    actions.attach = [this](const ComposerChip& chip) { model_.attach(chip.kind); };
    actions.remove = [this](const ComposerChip& chip) { model_.remove(chip); };
    actions.openElement = [this](const ComposerChip& chip) {
        // The id without its prefix names the element: "element:7" gives "7". Clicking the chip of
        // the element that is already open sets the model to none, which closes it.
        std::optional<std::string> id = chip.id().substr(std::string("element:").size());
        model_.openElementID.set(model_.openElementID.get() == id ? std::nullopt : id);
    };
    actions.readingHover = [this](bool inside) { reading_->hovered(inside, std::nullopt); };
    actions.readingOpen = [this] { reading_->openFromChip(); };
    actions.showReading = [this] { model_.showReadingBlock(); };
    chipsRow_ = Gtk::make_managed<ContextChipsRow>(visible, actions, pageIcon(), true, width_ - 34);
    header_.append(*chipsRow_);
}

// Puts what the rows and their menus depend on into one string for refresh() to compare. A newly
// shown value has to be added here, or a change of it alone leaves the old rows standing.
std::string ComposerNote::rowsSignature(const Display& display) const {
    auto problem = model_.problem();
    std::string out = composer_note::routeKey(display, problem);
    // With sending possible, no route awaited and the title "Send", this adds "|10Send".
    out += "|" + std::to_string(model_.canSend()) + std::to_string(model_.waitingForRoute.get()) + model_.sendTitle(docked_);
    out += "|" + std::to_string(static_cast<int>(model_.provider())) +
           std::to_string(static_cast<int>(workspace_.access.get())) +
           std::to_string(workspace_.allowWebsiteInteraction.get()) + workspace_.targetThreadID.get().value_or("");
    if (auto reason = composer_note::routeReason(display)) out += "|" + *reason;
    for (const auto& chip : model_.chips.get()) out += "|" + chip.id() + std::to_string(chip.attached);
    // The threads are listed in the options menu, which is built together with the rows, so a new
    // or renamed thread has to rebuild them.
    for (const auto& thread : model_.recentThreads()) out += "|" + thread.id + thread.title;
    if (const auto* clarify = std::get_if<RD::Clarify>(&display)) {
        out += "|" + clarify->message + clarify->problem.value_or("") + std::to_string(clarify->canSearchDeeper);
        for (const auto& each : clarify->candidates) out += "|" + each.project.path + each.reason;
    }
    if (const auto* routed = std::get_if<RD::Routed>(&display)) out += "|" + routed->best.project.name;
    if (const auto* page = std::get_if<RD::Page>(&display)) out += "|" + page->title;
    if (const auto* chosen = std::get_if<RD::Chosen>(&display)) out += "|" + chosen->project.name;
    out += std::to_string(static_cast<int>(width_));
    out += "|" + std::to_string(reinterpret_cast<std::uintptr_t>(pageIcon().get()));
    return out;
}

// The rows under the text: where the task goes, the send button, the question which project is
// meant and the offer to allow edits.
void ComposerNote::rebuildRows(const Display& display) {
    // The popover's parent is the options button, which goes away with the rows below, so it is
    // detached and dropped before them.
    if (reasonPopover_) {
        if (reasonPopover_->get_parent()) reasonPopover_->unparent();
        reasonPopover_.reset();
    }
    rowMenus_.clear();
    while (auto* child = rows_.get_first_child()) rows_.remove(*child);
    // Both point into the rows just removed. They stay null until routeRow() or clarifyRows() sets
    // them again.
    pickerAnchor_ = nullptr;
    optionsButton_ = nullptr;
    // A problem comes before the question which project is meant: while there is one, the route
    // row and the problem row are shown even if the display is Clarify.
    if (auto problem = model_.problem()) {
        auto* route = routeRow(display);
        route->add_css_class("vesk-composer-route");
        route->add_css_class("above-problem");
        rows_.append(*route);
        // The problem and the provider are captured by value, because the local they come from is
        // gone by the time a button is clicked.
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
    // The picker hung under the old anchor, so an open one is placed again under the new one.
    if (model_.pickerOpen.get()) followPicker();
}

// Besides building the row, this sets pickerAnchor_ and optionsButton_, from which the picker and
// the route's reason open.
Gtk::Widget* ComposerNote::routeRow(const Display& display) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    row->append(*watchMenu(menus_.attachmentMenu()));
    auto* where = destination(display);
    pickerAnchor_ = where;
    row->append(*where);
    row->append(*spacer(4));
    optionsButton_ = watchMenu(menus_.optionsMenu(display));
    row->append(*optionsButton_);
    // While a route is awaited this passes true even if canSend() is false; the button in
    // clarifyRows() goes by canSend() alone.
    auto* send = sendButton(model_.sendTitle(false), model_.canSend() || model_.waitingForRoute.get(), false,
                            [this] { model_.send(false); });
    send->set_tooltip_text("Return to send \u00B7 Ctrl+Return to send and open");
    row->append(*send);
    return row;
}

Gtk::Widget* ComposerNote::destination(const Display& display) {
    auto openPicker = [this] { model_.pickerOpen.set(true); };
    double cap = composer_note::nameCap(width_);
    if (std::holds_alternative<RD::Idle>(display)) {
        auto* button = Gtk::make_managed<Gtk::Button>();
        plain(*button);
        button->add_css_class("vesk-auto");
        auto* label = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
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
        options = {routed->best.project.name, book_.pigment(routed->best.project.path), std::nullopt, false, true, cap};
    } else if (const auto* chosen = std::get_if<RD::Chosen>(&display)) {
        options = {chosen->project.name, book_.pigment(chosen->project.path), std::nullopt, false, true, cap};
    } else if (const auto* confirm = std::get_if<RD::Confirm>(&display)) {
        options = {confirm->project.name, book_.pigment(confirm->project.path), std::nullopt, false, true, cap};
    } else if (const auto* onPage = std::get_if<RD::Page>(&display)) {
        // The page can be gone while the display still names it. The chip then says that the
        // answer needs no project and carries no icon.
        TabPointer page = model_.page();
        options.name = page ? "This page" : model_.answerWithoutProjectTitle();
        if (page) options.favicon = FaviconMark{page->favicon.get(), onPage->url};
    } else if (const auto* continuing = std::get_if<RD::Continuing>(&display)) {
        options.name = continuing->projectName;
        if (continuing->isPage) options.favicon = FaviconMark{nullptr, "https://" + continuing->projectKey};
        else options.pigment = book_.pigment(continuing->projectKey);
        // A continued thread keeps its destination, so the chip has no chevron, is disabled and
        // gets no click handler; the help text says how to change it.
        options.chevron = false;
        options.enabled = false;
        options.help =
            "This thread belongs to " + continuing->projectName + ". Start a new thread in Task options to change it.";
        return destinationChip(options, book_, nullptr);
    } else {
        // Clarify ends here when a problem is shown with it. The empty box still gives the row a
        // widget and the picker an anchor.
        auto* empty = Gtk::make_managed<Gtk::Box>();
        return empty;
    }
    return destinationChip(options, book_, openPicker);
}

// Only the refusal has a button here; sending stays with the button in the route row above.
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

// Stands in place of the route row, so it brings its own attachment menu, options, send button and
// picker anchor.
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
        // Beside the heading the message is set in the quieter style; alone it takes the heading's
        // style. It wraps to two lines at most and is then cut with an ellipsis.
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
    // At most three cards, numbered from 1: of five candidates the first three appear as 1 to 3.
    // Each handler copies its project, because the display it comes from does not outlive the
    // refresh.
    for (std::size_t i = 0; i < clarify.candidates.size() && i < 3; ++i) {
        const auto& candidate = clarify.candidates[i];
        bool selected = clarify.picked && *clarify.picked == candidate.project.path;
        cards->append(*candidateCard(candidate, static_cast<int>(i) + 1, selected, book_,
                                     [this, project = candidate.project] { model_.choose(project); }));
    }
    // A running search hides an earlier problem, so the two lines never stand together.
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
    // Stays true unless a listed project is also available. With two projects listed and neither
    // available, the button offers to add a folder instead of opening a picker with nothing
    // usable.
    bool noProjects = true;
    for (const auto& project : workspace_.projectLibrary.projects.get())
        if (workspace_.projectLibrary.availableProjectIDs.get().contains(project.path)) noProjects = false;
    if (noProjects) {
        choose->set_child(*label("Add folder"));
        choose->signal_clicked().connect([this] {
            if (!chooseFolder) return;
            // The chooser may answer after the note has gone.
            chooseFolder(life_.guard([this](std::optional<AgentProject> project) {
                if (project) model_.choose(*project);
            }));
        });
    } else {
        choose->set_child(*label("Choose a project"));
        choose->set_tooltip_text("Choose a project  Ctrl+P");
        choose->signal_clicked().connect([this] { model_.pickerOpen.set(true); });
    }
    // Without a destination chip in this layout, the picker opens under this button.
    pickerAnchor_ = choose;
    bottom->append(*choose);
    bottom->append(*spacer(8));
    optionsButton_ = watchMenu(menus_.optionsMenu(clarify));
    bottom->append(*optionsButton_);
    bottom->append(*sendButton(model_.sendTitle(false), model_.canSend(), false, [this] { model_.send(false); }));
    column->append(*bottom);
    return column;
}

void ComposerNote::showSignInHelp(AgentProvider provider, Gtk::Widget& button) {
    if (workspaceAlive_.isOver()) return;
    // On the note: the row with the button is rebuilt as the problem changes.
    popUpSignInHelp(signInPopover_, *this, button, workspace_.runtime, provider, workspaceAlive_);
}

// Called by the menus through their Host interface. The popover is made anew each time, so it
// shows the reason of the current route.
void ComposerNote::showRouteReason() {
    if (!optionsButton_) return;
    // The earlier popover is detached first, because the next line destroys it.
    if (reasonPopover_ && reasonPopover_->get_parent()) reasonPopover_->unparent();
    reasonPopover_ = std::make_unique<Gtk::Popover>();
    accessibility::label(*reasonPopover_, "Why this destination?");
    reasonPopover_->add_css_class("vesk-composer-popover");
    reasonPopover_->add_css_class("plain");
    reasonPopover_->set_parent(*optionsButton_);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
    column->set_margin(18);
    // The margins of 18 on both sides take 36, which leaves 284 for the column and makes 320 in
    // all.
    column->set_size_request(320 - 36, -1);
    auto* title = label("Why this destination?", {"ink"});
    title->set_markup("<b>Why this destination?</b>");
    column->append(*title);
    // A missing and an empty reason are treated alike: the destination is then described as the
    // user's own choice.
    auto reason = composer_note::routeReason(model_.routeDisplay());
    column->append(*reasonText(reason && !reason->empty() ? *reason : "You chose this destination."));
    auto* other = vesk_controls::button({"Choose another project"}, {VeskButtonStyle::Kind::secondary, VeskButtonStyle::Size::small});
    other->set_halign(Gtk::Align::START);
    other->signal_clicked().connect([this] {
        // Closed before the picker opens. The closing asks for the focus to return to the text,
        // but that check runs a turn later, finds the picker visible and leaves the focus there.
        if (reasonPopover_) reasonPopover_->popdown();
        model_.pickerOpen.set(true);
    });
    column->append(*other);
    reasonPopover_->set_child(*column);
    reasonPopover_->signal_closed().connect(life_.guard([this] { returnFocusAfterMenu(); }));
    reasonPopover_->popup();
}

// Runs the problem row's button. If the problem names another agent to use, that one is set;
// otherwise a missing or unready agent falls through to the agents' settings, as when there are
// none.
void ComposerNote::act(const Problem& problem) {
    switch (problem.kind) {
    case Problem::Kind::agentMissing:
    case Problem::Kind::agentNotReady:
        if (problem.use) {
            model_.setProvider(*problem.use);
            return;
        }
        [[fallthrough]];
    case Problem::Kind::noAgents:
        if (openSettings) openSettings("agents");
        return;
    case Problem::Kind::routerUnreachable:
    // Without the router the user can still name the project by hand, so the picker opens.
    case Problem::Kind::offline: model_.pickerOpen.set(true); return;
    case Problem::Kind::offlineConversation:
    case Problem::Kind::projectRefused:
        return;
    }
}

void ComposerNote::placePopover(Gtk::Popover& popover, Gtk::Widget* anchor, double popoverWidth) {
    // Used when there is no anchor on screen: 18 from the left and 6 above the note's lower edge,
    // so a height of 200 gives 194.
    double left = 18, bottom = get_height() - 40 + 34;
    if (anchor && anchor->get_mapped()) {
        double x = 0, y = 0;
        // Takes the lower left corner of the anchor into the note's coordinates, which the popover
        // needs because the note is its parent.
        anchor->translate_coordinates(*this, 0, anchor->get_height(), x, y);
        left = x;
        bottom = y;
    }
    double x = composer_note::popoverX(width_, popoverWidth, left);
    // A single point 5 below the anchor: a bottom of 180 puts it at 185.
    Gdk::Rectangle rect(static_cast<int>(x), static_cast<int>(bottom) + 5, 1, 1);
    popover.set_pointing_to(rect);
}

// Makes the popover match pickerOpen. It is also called while the picker is already open, after
// the rows were rebuilt; the picker is then kept with what was typed in it, and only its place
// changes.
void ComposerNote::followPicker() {
    // After release() the popover has no parent, and GTK cannot show it.
    if (!pickerPopover_->get_parent()) return;
    if (!model_.pickerOpen.get()) {
        if (pickerPopover_->get_visible()) pickerPopover_->popdown();
        // Only the pointer is dropped; the popover keeps the old widget until the next opening
        // puts a fresh picker in its place.
        picker_ = nullptr;
        // Brings back the reading that was closed to make room for the picker, if it still counts
        // as open.
        if (reading_->open()) reading_->show(true, false);
        return;
    }
    // The open menu would be lost if another popover took over, so the opening is left to the
    // refresh that follows the menu's closing.
    if (rowsHeld()) {
        pickerWaits_ = true;
        return;
    }
    if (reading_->shown()) reading_->popover().popdown();
    if (!picker_) {
        picker_ = Gtk::make_managed<ProjectPicker>(model_, workspace_);
        picker_->importProject = chooseFolder;
        pickerPopover_->set_child(*picker_);
    }
    placePopover(*pickerPopover_, pickerAnchor_, ProjectPicker::width);
    pickerPopover_->popup();
}

// The focus asked for as one of the note's popovers closes goes back to the caret the text kept;
// any other request puts the caret at the end.
void ComposerNote::keepCaretOnClose(Gtk::Popover& popover) {
    // The flag holds from the closing until a later turn, long enough for a focus request made by
    // the same closing to see it. The watch covers both handlers, so neither touches a note that
    // has gone.
    auto alive = life_.watch();
    popover.signal_closed().connect(alive.guard([this, alive] {
        keepsCaret_ = true;
        main_loop::soon(alive, [this] { keepsCaret_ = false; });
    }));
}

void ComposerNote::followFocusRequest() {
    std::int64_t request = model_.focusRequest.get();
    // Each request number is served once, since both the observer and the constructor can bring
    // the same one here.
    if (request == servedFocus_) return;
    servedFocus_ = request;
    // Copied now, because the flag may be cleared before the queued focus change below runs.
    bool keepsCaret = keepsCaret_;
    main_loop::soon(life_, [this, keepsCaret] {
        // By this turn the note may have been taken out of its window, and a view without a root
        // cannot take the focus.
        if (!field_->view().get_root()) return;
        field_->view().grab_focus();
        if (keepsCaret) return;
        auto buffer = field_->view().get_buffer();
        buffer->place_cursor(buffer->end());
    });
}

// A page's icon often arrives after the page: the note redraws when it does.
void ComposerNote::followPageIcon() {
    TabPointer page = model_.page();
    // The page is held weakly, so watching its icon does not keep a closed page alive. The same
    // page again leaves the link as it is.
    if (page == watchedPage_.lock()) return;
    // The link to the previous page is cut before the new one is made; otherwise its icon would go
    // on redrawing the note.
    pageIconLink_.cut();
    watchedPage_ = page;
    if (page) pageIconLink_ += page->favicon.observe([this] { scheduleRefresh(); });
}

Gtk::Widget* ComposerNote::readingChip() const { return chipsRow_ ? chipsRow_->readingChip() : nullptr; }

Gtk::Widget* ComposerNote::elementChip(const std::string& elementID) const {
    return chipsRow_ ? chipsRow_->elementChip(elementID) : nullptr;
}

void ComposerNote::followReadingSheet() {
    const auto& block = model_.readingSheet.get();
    if (!block) {
        // The sheet is hidden and not destroyed, because its own close callback clears
        // readingSheet and so can lead here while the sheet is still running it. It is replaced
        // when the next block is shown.
        if (sheet_) sheet_->hide();
        return;
    }
    sheet_ = std::make_unique<ReadingBlockSheet>("Pages you read", *block,
                                                 [this] { model_.readingSheet.set(std::nullopt); });
    sheet_->presentOver(*this);
}

SiteIconPointer ComposerNote::pageIcon() const {
    TabPointer page = model_.page();
    return page ? page->favicon.get() : nullptr;
}

}  // namespace vesk
