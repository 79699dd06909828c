/*
 * Runs the start page's one text field, which searches, opens addresses and sends tasks to coding
 * agents, with a list of suggestions hung below it. Typed text goes through refresh, which fills
 * address_ and send_; rebuildRows merges the two into rows_ and sets the highlight, and showRows
 * draws the list or the consent card. Return ends in open for addresses and in sendRow for tasks,
 * with pick between them to decide whether to ask for consent. Text belongs to the tab in tab_ and
 * is handed to the composer as a draft when the tab changes or the field goes away. Private
 * windows get no send rows, drafts or server suggestions.
 */
#include "ui/startpage/start_search_field.h"

#include <algorithm>

#include <gtkmm/button.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>
#include <pangomm/attrlist.h>

#include "core/addressbar/address_history.h"
#include "core/addressbar/address_inputs.h"
#include "core/agents/agent_runtime.h"
#include "core/base/main_loop.h"
#include "core/composer/composer_model.h"
#include "core/devservers/dev_servers.h"
#include "core/files/preferences.h"
#include "core/history/history_model.h"
#include "core/projectmap/projects_workspace.h"
#include "core/projects/project_library.h"
#include "core/seals/seal_book.h"
#include "core/search/search_engine.h"
#include "core/search/user_engines.h"
#include "core/startpagescreen/start_texts.h"
#include "core/text/unicode.h"
#include "core/toasts/toast_center.h"
#include "ui/addressbar/suggestion_list.h"
#include "ui/design/accessibility.h"
#include "ui/design/activity_glyph.h"
#include "ui/design/controls.h"
#include "ui/design/seal_view.h"
#include "ui/design/symbols.h"
#include "ui/spelling/field_spelling.h"

namespace vesk {
namespace {

// Reads of this key fall back to true, so remote suggestions are on until the preference says
// otherwise.
constexpr const char* kSuggestionsKey = "VeskSearchSuggestions";
using Kind = AddressSuggestion::Kind;
using CommandKind = AddressFieldCommand::Kind;

const char* agentName(AgentProvider agent) { return agent == AgentProvider::codex ? "Codex" : "Claude Code"; }

// "Ask about this…", or "Send to " and the project's name in semibold; never markup.
Gtk::Label* sendTitle(const StartSendRow& row) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_use_markup(false);
    // With underlines on, GTK would take the underscore in a name such as "my_app" for a mnemonic
    // and hide it.
    label->set_use_underline(false);
    label->set_xalign(0);
    label->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
    label->set_hexpand(true);
    if (row.isQuestion()) {
        label->set_text("Ask about this\u2026");
        return label;
    }
    const std::string lead = "Send to ";
    label->set_text(lead + row.project->name);
    Pango::AttrList attributes;
    auto bold = Pango::Attribute::create_attr_weight(Pango::Weight::SEMIBOLD);
    // Pango counts attribute positions in bytes, so the weight starts at byte 8, just after "Send
    // to ", and runs to the end of the text.
    bold.set_start_index(static_cast<unsigned>(lead.size()));
    attributes.insert(bold);
    label->set_attributes(attributes);
    return label;
}

// A question row may have no project, so it returns before row.project is read. For the others the
// seal's monogram comes from the project's name and its pigment from the path.
Gtk::Widget* sendMark(const StartSendRow& row, const SealBook& book) {
    if (row.isQuestion()) return Gtk::make_managed<ActivityGlyph>(15, false);
    seal_view::Options options;
    options.monogram = book.monogram(row.project->name);
    options.size = 18;
    return Gtk::make_managed<Seal>(book.pigment(row.project->path), options);
}

}  // namespace

// The preferences reference is bound from the member services_, since the parameter has already
// been moved from by then; services_ therefore has to stay declared ahead of preferences_. Draft
// and composer wiring is made only when send services exist and the window is not private, so
// later code must not count on it.
StartSearchField::StartSearchField(std::shared_ptr<BrowserModel> browser, Services services)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 12),
      browser_(std::move(browser)),
      services_(std::move(services)),
      preferences_(services_.preferences ? *services_.preferences : Preferences::shared()) {
    add_css_class("vesk-start-field");
    auto* glass = vesk_controls::iconGlyph("magnifyingglass", 16);
    glass->add_css_class("vesk-start-glass");
    append(*glass);
    text_.set_placeholder_text("Search, enter an address, or send a task");
    text_.set_hexpand(true);
    text_.set_valign(Gtk::Align::CENTER);
    g_object_set(text_.gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_TEXT_BOX, nullptr);
    accessibility::label(text_, "Search, address or task");
    text_.set_input_hints(Gtk::InputHints::NO_EMOJI);
    field_spelling::attach(text_);
    append(text_);
    set_size_request(-1, static_cast<int>(kHeight));

    search_.popover().add_css_class("vesk-start-list");
    search_.hang(*this, list_, 8);

    // A held Return repeats its press; the card waits for it to be let go.
    auto keys = Gtk::EventControllerKey::create();
    // The capture phase lets the field see the release before the text widget's own handlers can
    // consume it.
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_released().connect([this](guint keyval, guint, Gdk::ModifierType) {
        // Only a release seen while the card is up counts. Return held down from the row that
        // opened the card leaves returnReleased_ false, so its repeats do nothing; letting go arms
        // the next press.
        if (consent_ && (keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter)) returnReleased_ = true;
    });
    text_.add_controller(keys);

    // A later request for the address bar wins over one still waiting here.
    connections_ += browser_->focusAddress.observe([this] { focusGeneration_.invalidate(); });
    connections_ += browser_->focusStart.observe([this] {
        if (showsSelectedStartTab()) focusSoon();
    });
    connections_ += signal_map().connect([this] {
        tellFrame();
        // Being mapped is not enough to take the keys: the window must be in front and no address
        // bar focus may be pending, or the field would steal typing meant for elsewhere.
        if (showsSelectedStartTab() && browser_->isFrontWindow && !browser_->addressFocusPending) focusSoon();
    });
    // tab_ has to be set before takeDraft below, which asks the composer for the draft of that
    // tab.
    if (showsSelectedStartTab()) tab_ = browser_->active()->id();
    if (services_.send && !privateWindow()) {
        ComposerModel& composer = services_.send->composer;
        connections_ += browser_->selected.observe([this] { selectionChanged(); });
        takeDraft();
        // The composer turns to the start page a turn after the tab does, and restores the draft
        // after it turned.
        connections_ +=
            composer.presentation.observe([this] { main_loop::post(life_.guard([this] { takeDraft(); })); });
        // Summoning the composer over an empty tab lands here.
        connections_ += composer.focusRequest.observe([this] {
            // Everything is checked again inside the posted call, because a turn later the field
            // may be gone, another tab may be selected, or the composer may have turned to another
            // browser or presentation.
            main_loop::post([this, alive = life_.watch()] {
                if (alive.isOver() || !showsSelectedStartTab()) return;
                if (!sender()) return;
                ComposerModel& summoned = sender()->composer;
                if (summoned.presentation.get() != ComposerModel::Presentation::startPage ||
                    summoned.browser() != browser_)
                    return;
                // Unlike takeDraft, this replaces whatever the field holds, since the composer was
                // summoned with that draft. Without a draft, a field that is already being edited
                // is left alone.
                if (auto draft = summoned.takeStartDraft(tab_)) {
                    editor_.focus(*draft);
                    refresh(editor_.typed.get());
                } else if (!editor_.isEditing.get()) {
                    editor_.focus(editor_.typed.get());
                }
            });
        });
    }
}

// Posted callbacks and observers are shut off first, so nothing can call back into the field while
// its draft is handed over. The dev servers are told of the lost focus only if the field was being
// edited, as no blur will report it any more.
StartSearchField::~StartSearchField() {
    life_.end();
    connections_.cut();
    // A draft survives leaving the start page.
    if (const StartSendServices* send = sender(); send && !privateWindow()) {
        keepDraft();
        if (editor_.isEditing.get()) send->devServers.setAddressFieldFocused(false);
    }
    search_.release();
}

// Takes the composer's draft for tab_ only into an empty field, so a late arrival can't overwrite
// what the user has begun to type. This may run several times for one tab; the runs after a
// successful one stop at the text already there.
void StartSearchField::takeDraft() {
    if (!sender() || !editor_.typed.get().empty() || !showsSelectedStartTab()) return;
    auto draft = sender()->composer.takeStartDraft(tab_);
    if (!draft) return;
    // Marks the tab as having had text, so that clearing a restored draft is reported by keepDraft
    // too.
    held_ = true;
    editor_.reset(*draft);
    // Arriving after the field took the keys, the text is continued, not typed in front of.
    if (editor_.isEditing.get()) text_.set_position(-1);
}

// Swaps the field's text when the selection goes from one start tab to another. Selecting an
// ordinary page changes nothing here: tab_ keeps its value, and coming back to the same start tab
// finds the text as it was.
void StartSearchField::selectionChanged() {
    if (!showsSelectedStartTab() || !sender()) return;
    std::string shown = browser_->active()->id();
    if (tab_ == shown) return;
    // The order matters: the old text is stored under the old tab_ before that changes, and the
    // field is emptied before takeDraft, which refuses a field with text in it.
    keepDraft();
    tab_ = shown;
    held_ = false;
    editor_.reset("");
    takeDraft();
}

// Once held_ is set even an empty text is passed on, so that a draft the user deleted is replaced
// and does not come back. A field that never held text says nothing and leaves the composer's
// draft untouched.
void StartSearchField::keepDraft() {
    if (const StartSendServices* send = sender(); send && (held_ || !editor_.typed.get().empty()))
        send->composer.keepStartDraft(editor_.typed.get(), tab_);
}

void StartSearchField::setListRoom(double room) {
    if (room == listRoom_) return;
    listRoom_ = room;
    if (editor_.isEditing.get()) rebuildRows();
}

// Each request takes a new generation, so of several waiting only the newest can act, and a
// request for the address bar cancels them all. The posted call also gives up if the field has
// been unmapped meanwhile.
void StartSearchField::focusSoon() {
    main_loop::post([this, alive = life_.watch(), generation = focusGeneration_.next()] {
        // Already editing: the keys are here, and typing may not have reached `typed` yet.
        if (alive.isOver() || !focusGeneration_.isCurrent(generation) || !get_mapped() || editor_.isEditing.get())
            return;
        editor_.focus(editor_.typed.get());
    });
}

// Reports the field's bounds in the coordinates of the host's frame space, and only when they
// differ from the last report. An unmapped field or a failed computation leaves the last known
// frame in place.
void StartSearchField::tellFrame() {
    Gtk::Widget* space = services_.frameHost ? services_.frameHost->frameSpace() : nullptr;
    if (!space || !get_mapped()) return;
    graphene_rect_t bounds;
    if (!gtk_widget_compute_bounds(Gtk::Widget::gobj(), space->gobj(), &bounds)) return;
    Rect frame{bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height};
    if (frame_ == frame) return;
    frame_ = frame;
    services_.frameHost->fieldMoved(frame);
}

HistoryModel* StartSearchField::history() const { return services_.alive.isOver() ? nullptr : services_.history; }

// Gives null once the owner of the services is gone or when sending was never offered. Callbacks
// can outlive that owner, so ask again at each use and don't store the pointer.
const StartSendServices* StartSearchField::sender() const {
    return services_.alive.isOver() || !services_.send ? nullptr : &*services_.send;
}

// Without the send services the book is made from just the projects in the current rows, so those
// rows can still be drawn.
SealBook StartSearchField::sendSeals() const {
    if (const StartSendServices* send = sender()) return send->projects.projectSeals();
    std::vector<AgentProject> projects;
    for (const auto& row : rows_)
        if (const auto* send = row.send(); send && send->project) projects.push_back(*send->project);
    return SealBook::make(projects);
}

bool StartSearchField::privateWindow() const { return browser_->mode() == BrowsingMode::private_; }

bool StartSearchField::showsSelectedStartTab() const {
    auto active = browser_->active();
    return active && active->isEmptyStartTab();
}

// Send rows can exist in send_ yet stay hidden. They show when the text itself reads as a task, or
// after an arrow key ran past the address rows and set revealed_.
bool StartSearchField::showsSend() const { return !send_.empty() && (revealed_ || sendLeads()); }

bool StartSearchField::sendLeads() const { return StartSuggestions::offersSend(editor_.typed.get(), send_); }

// MARK: Rows

void StartSearchField::typedChanged() {
    const bool blank = editor_.typed.get().empty();
    if (!blank) held_ = true;
    // The flag goes on the tab the text belongs to, looked up by tab_, which need not be the
    // active one. The lookup can fail if that tab has closed.
    if (tab_ && sender() && !privateWindow())
        if (TabPointer tab = browser_->tab(*tab_)) tab->holdsStartText = !blank;
    revealed_ = false;
    consent_.reset();
    moved_ = false;
    refresh(editor_.typed.get());
}

// Losing the keys withdraws an open consent card and stops the remote request, but the text stays
// for the next time the field is focused.
void StartSearchField::editingChanged() {
    const bool editing = editor_.isEditing.get();
    if (const StartSendServices* send = sender(); send && !privateWindow())
        send->devServers.setAddressFieldFocused(editing);
    if (editing) {
        add_css_class("editing");
        refresh(editor_.typed.get());
    } else {
        remove_css_class("editing");
        consent_.reset();
        search_.remote().cancel();
        search_.closeList();
    }
}

// Late remote answers rebuild only the address rows. They are dropped once the user has moved the
// highlight, because new rows would shift the chosen one under their finger.
void StartSearchField::answerArrived() {
    const std::string& text = editor_.typed.get();
    if (!editor_.isEditing.get() || moved_ || text.empty()) return;
    address_ = addressRows(text);
    rebuildRows();
}

void StartSearchField::refresh(const std::string& text) {
    // Text of blanks alone, such as "   ", counts as empty: both row lists are cleared and the
    // remote request is cancelled.
    if (editor_.isEditing.get() && !unicode::trimmed(text).empty()) {
        search_.remote().update(text, preferences_.get<bool>(kSuggestionsKey, true), privateWindow());
        address_ = addressRows(text);
        send_ = sendRows(text);
    } else {
        address_.clear();
        send_.clear();
        search_.remote().cancel();
    }
    rebuildRows();
}

// send_ and address_ must be current before this runs, since showsSend and sendLeads read send_.
// After an arrow key the highlight keeps its index and is not sent back to the leading row.
void StartSearchField::rebuildRows() {
    rows_ = StartSuggestions::rows(address_, send_, showsSend(), sendLeads(), StartSuggestions::rowLimit(listRoom_));
    if (!moved_) search_.highlight(leadingRow());
    showRows();
}

std::vector<AddressSuggestion> StartSearchField::addressRows(const std::string& text) {
    std::shared_ptr<AddressHistory> history;
    // The local shared pointer keeps the history alive while the inputs use it. If the model is
    // gone or its history is of another type, the pointer is null and the rows are built without
    // it.
    if (HistoryModel* shared = this->history())
        history = std::dynamic_pointer_cast<AddressHistory>(shared->addressHistory);
    AddressSuggestions::Inputs in = address_inputs::fromBrowser(text, *browser_, history.get());
    if (const StartSendServices* send = sender(); send && !privateWindow())
        in.servers = send->devServers.suggestions(text);
    if (preferences_.get<bool>(kSuggestionsKey, true) && !privateWindow())
        in.searchSuggestions = search_.remote().suggestions(text);
    if (auto active = browser_->active()) in.activeTabID = active->id();
    // During a preview the field shows a row's text and not what was typed, so the inline
    // completion is left out.
    if (!editor_.state.preview) in.completion = editor_.state.completion;
    in.engine = preferredSearchEngine(preferences_);
    auto rows = AddressSuggestions::make(in);
    // Tasks go through the send rows here.
    std::erase_if(rows, [](const AddressSuggestion& row) { return row.kind == Kind::sendAsTask; });
    return rows;
}

std::vector<StartSendRow> StartSearchField::sendRows(const std::string& text) {
    const StartSendServices* send = sender();
    if (!send || privateWindow()) return {};
    std::vector<AgentProject> routable;
    const auto& available = send->library.availableProjectIDs.get();
    // Only projects whose path is among the available ones can be offered as a target, though the
    // library may list more.
    for (const auto& project : send->library.projects.get())
        if (available.contains(project.path)) routable.push_back(project);
    auto& composer = send->composer;
    return StartSuggestions::sendRows(text, composer.recentProjects(), routable, composer.anywhereProject(),
                                      send->provider.get(), send->runtime.readyProviders(), false);
}

std::optional<InlineCompletion> StartSearchField::complete(const std::string& text) {
    std::shared_ptr<AddressHistory> history;
    if (HistoryModel* shared = this->history())
        history = std::dynamic_pointer_cast<AddressHistory>(shared->addressHistory);
    return address_inputs::completion(text, *browser_, browser_->active(), history.get());
}

// MARK: The list

void StartSearchField::showRows() {
    const bool editing = editor_.isEditing.get();
    if (!editing || (!consent_ && rows_.empty())) {
        search_.closeList();
        return;
    }
    while (auto* child = list_.get_first_child()) list_.remove(*child);
    if (consent_) {
        list_.append(*consentCard(*consent_));
    } else {
        const SealBook book = sendSeals();
        // The shortcut hint belongs to the first entry of send_, the same one that handle picks
        // for a Return with newTab, whichever row is highlighted.
        const std::optional<std::string> topSend = send_.empty() ? std::nullopt : std::optional(send_.front().id());
        SuggestionList* run = nullptr;
        std::vector<AddressSuggestion> runRows;
        int runHighlight = -1;
        // Neighbouring address rows share one SuggestionList, which is appended when its run
        // begins, to keep its place, and filled when the run ends. Call this before a divider and
        // after the last row, or the gathered rows are never shown.
        auto closeRun = [&] {
            if (!run) return;
            run->show(runRows, runHighlight, browser_->tabs.get(), [this](const std::string& address) -> SiteIconPointer {
                auto active = browser_->active();
                return active && active->cachedIcon ? active->cachedIcon(address) : nullptr;
            });
            run = nullptr;
            runRows.clear();
            runHighlight = -1;
        };
        for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
            const bool isSend = rows_[i].send() != nullptr;
            // One hairline where address rows give way to send rows, or back.
            if (i > 0 && isSend != (rows_[i - 1].send() != nullptr)) {
                closeRun();
                auto* line = Gtk::make_managed<Gtk::Separator>();
                line->add_css_class("vesk-start-divider");
                list_.append(*line);
            }
            if (isSend) {
                const StartSendRow& row = *rows_[i].send();
                list_.append(*sendRowView(row, book, i == search_.highlighted(), topSend == row.id()));
                continue;
            }
            if (!run) {
                run = Gtk::make_managed<SuggestionList>(true);
                run->activate = [this](const AddressSuggestion& row, bool newTab) { activate({row}, newTab); };
                list_.append(*run);
            }
            // The highlight is turned into an index within the run. With rows address, send,
            // address and row 2 highlighted, the second run gets 0 and the first keeps -1.
            if (i == search_.highlighted()) runHighlight = static_cast<int>(runRows.size());
            runRows.push_back(*rows_[i].address());
        }
        closeRun();
    }
    // The list is as wide as the field but at least 320: a field 500 wide gives 500, one not yet
    // laid out gives 320.
    list_.set_size_request(std::max(get_width(), 320), -1);
    search_.showList(*this);
}

Gtk::Widget* StartSearchField::sendRowView(const StartSendRow& row, const SealBook& book, bool highlighted,
                                           bool shortcut) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    vesk_controls::veskPlainButton(*button, {.cornerRadius = 9});
    button->set_can_focus(false);
    // A click must not take the keys from the text, because the end of editing closes the list.
    button->set_focus_on_click(false);
    button->add_css_class("vesk-start-send-row");
    if (highlighted) button->add_css_class("highlighted");
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    auto* mark = sendMark(row, book);
    mark->set_size_request(18, 18);
    mark->set_valign(Gtk::Align::CENTER);
    content->append(*mark);
    content->append(*sendTitle(row));
    auto* agent = Gtk::make_managed<Gtk::Label>(agentName(row.agent));
    agent->add_css_class("vesk-start-agent");
    agent->set_valign(Gtk::Align::CENTER);
    content->append(*agent);
    if (shortcut) {
        auto* hint = Gtk::make_managed<Gtk::Label>("Ctrl+\u21A9");
        hint->add_css_class("ink3");
        hint->add_css_class("s115");
        hint->set_valign(Gtk::Align::CENTER);
        accessibility::hide(*hint);
        content->append(*hint);
    }
    button->set_child(*content);
    const std::string spoken =
        (row.isQuestion() ? std::string("Ask about this\u2026") : "Send to " + row.project->name) + ", " + agentName(row.agent);
    accessibility::label(*button, spoken);
    // The row is captured by value, since rows_ may be rebuilt while the button still stands.
    button->signal_clicked().connect([this, row] { pick(row); });
    return button;
}

// Asks which access the agent gets for this one send. Both buttons go straight to sendRow with an
// explicit access; Return, once released and pressed again, does the same as "Allow edits".
Gtk::Widget* StartSearchField::consentCard(const StartSendRow& row) {
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    card->add_css_class("vesk-start-consent");
    auto* pencil = vesk_controls::iconGlyph("pencil", 13);
    pencil->set_size_request(16, -1);
    pencil->add_css_class("ink3");
    card->append(*pencil);
    auto* question = Gtk::make_managed<Gtk::Label>();
    question->set_use_markup(false);
    question->set_use_underline(false);
    question->set_text(StartTexts::consentQuestion(row.project));
    question->add_css_class("vesk-start-consent-question");
    question->set_xalign(0);
    question->set_hexpand(true);
    card->append(*question);
    auto* readOnly = vesk_controls::button({.title = "Read only"}, {VeskButtonStyle::Kind::secondary, VeskButtonStyle::Size::small});
    // If a click moved the focus here, editingChanged would reset consent_ and take the card down
    // before the answer counted.
    readOnly->set_focus_on_click(false);
    readOnly->set_valign(Gtk::Align::CENTER);
    readOnly->signal_clicked().connect([this, row] { sendRow(row, AgentAccess::readOnly); });
    card->append(*readOnly);
    auto* allow = vesk_controls::button({.title = "Allow edits"}, {VeskButtonStyle::Kind::primary, VeskButtonStyle::Size::small});
    allow->set_focus_on_click(false);
    allow->set_valign(Gtk::Align::CENTER);
    allow->set_tooltip_text("Return");
    allow->signal_clicked().connect([this, row] { sendRow(row, AgentAccess::projectWrite); });
    card->append(*allow);
    return card;
}

// MARK: Commands

bool StartSearchField::handle(const AddressFieldCommand& command) {
    switch (command.kind) {
        case CommandKind::up:
        case CommandKind::down:
            // Arrows still work with no visible rows as long as send_ has entries, because move
            // can reveal them. While the card is up they do nothing.
            if (consent_ || (rows_.empty() && send_.empty())) return false;
            move(command.kind == CommandKind::up ? -1 : 1);
            return true;
        case CommandKind::escape:
            // Each Escape undoes one layer: the card first, then whatever editor_.escape() takes
            // back, then the typed text, and last the focus.
            if (consent_) {
                consent_.reset();
                showRows();
            } else if (editor_.escape()) {
                moved_ = false;
                address_ = addressRows(editor_.typed.get());
                rebuildRows();
            } else if (!editor_.typed.get().empty()) {
                editor_.reset("");
                refresh("");
            } else {
                editor_.blur();
            }
            return true;
        case CommandKind::removeHighlighted:
            return removeHighlighted();
        case CommandKind::open:
            break;
    }
    if (consent_) {
        // The Return that showed the card, held or repeated, grants nothing.
        if (returnReleased_) sendRow(*consent_, AgentAccess::projectWrite);
    } else if (command.newTab && !send_.empty()) {
        pick(send_.front());
    } else {
        submit(command.newTab);
    }
    return true;
}

// Text that looks like a task starts on the first send row, so with rows address, address, send it
// gives 2. Everything else gives 0, even when rows_ is empty, which is why users of the highlight
// check its range.
int StartSearchField::leadingRow() const {
    if (!AddressSuggestions::isTaskLike(editor_.typed.get())) return 0;
    auto send = std::ranges::find_if(rows_, [](const StartFieldRow& row) { return row.send() != nullptr; });
    return send == rows_.end() ? 0 : static_cast<int>(send - rows_.begin());
}

void StartSearchField::move(int delta) {
    moved_ = true;
    const int count = static_cast<int>(rows_.size());
    const int from = search_.highlighted();
    const bool atEdge = delta < 0 ? from == 0 : from == count - 1;
    // Stepping past either edge reveals hidden send rows before the highlight would go on as
    // usual. With three address rows and two send rows, all within the limit, Down from row 2
    // lands on 5 - 2 = 3, the first send row, and Up from row 0 lands on 4, the last. The sums
    // rely on the revealed rows standing at the end.
    if (!showsSend() && !send_.empty() && (atEdge || count == 0)) {
        revealed_ = true;
        rows_ = StartSuggestions::rows(address_, send_, true, sendLeads(), StartSuggestions::rowLimit(listRoom_));
        const int shown = static_cast<int>(std::ranges::count_if(rows_, [](const auto& row) { return row.send(); }));
        search_.highlight(delta < 0 ? static_cast<int>(rows_.size()) - 1 : static_cast<int>(rows_.size()) - shown);
    } else {
        search_.step(delta, count);
    }
    const int highlighted = search_.highlighted();
    // Row 0 stands for the typed text itself, so it is given no preview of its own.
    if (highlighted >= 0 && highlighted < static_cast<int>(rows_.size()))
        search_.preview(highlighted == 0 ? nullptr : rows_[highlighted].address());
    showRows();
}

void StartSearchField::submit(bool newTab) {
    const int highlighted = search_.highlighted();
    const bool onRow = highlighted >= 0 && highlighted < static_cast<int>(rows_.size());
    // An address row at index 0 is not activated as a row; Return there follows typedTarget
    // instead. A send row is activated at any index, 0 included.
    if (onRow && (highlighted > 0 || rows_[highlighted].send())) {
        // A copy, because activating a row empties the field and rebuilds rows_, which would leave
        // a reference dangling.
        const StartFieldRow row = rows_[highlighted];
        activate(row, newTab);
        return;
    }
    // The target has to be read before finish, which clears the text it is taken from.
    std::optional<std::string> target = search_.typedTarget();
    if (!target) return;
    finish();
    open(*target, newTab);
}

void StartSearchField::open(const std::string& text, bool newTab) {
    if (newTab) {
        browser_->newTab(text);
    } else if (auto tab = browser_->active()) {
        tab->navigate(text);
    }
}

void StartSearchField::activate(const StartFieldRow& row, bool newTab) {
    if (const auto* send = row.send()) return pick(*send);
    // Copied before finish, which clears address_ and rows_; the payload is still needed
    // afterwards.
    const AddressSuggestion suggestion = *row.address();
    if (suggestion.kind == Kind::sendAsTask && !send_.empty()) return pick(send_.front());
    finish();
    switch (suggestion.kind) {
        case Kind::switchToTab:
            // An open tab is selected as it is, so newTab has no effect here, and a tab that has
            // since closed leads nowhere.
            if (auto tab = browser_->tab(suggestion.payload)) browser_->select(tab);
            return;
        case Kind::suggestion:
            return open(defaultSearchURL(preferences_, suggestion.payload), newTab);
        default:
            return open(suggestion.payload, newTab);
    }
}

// Shows the consent card when the agent might edit files: for the composer's anywhere project, or
// where projectWrite is the remembered access. Questions and other projects are sent at once with
// no access stated.
void StartSearchField::pick(const StartSendRow& row) {
    const StartSendServices* send = sender();
    if (!send) return;
    if (row.project) {
        ComposerModel& composer = send->composer;
        const bool anywhere = row.project->path == composer.anywhereProject().path;
        if (anywhere || composer.rememberedAccess(row.project->path) == AgentAccess::projectWrite) {
            consent_ = row;
            returnReleased_ = false;
            showRows();
            return;
        }
    }
    sendRow(row, std::nullopt);
}

// Both the card and pick end here. If the composer turns the send down, text and card stay so the
// user can try again. The row may be a reference into consent_ or send_, so don't read it after
// the resets below.
void StartSearchField::sendRow(const StartSendRow& row, std::optional<AgentAccess> access) {
    const StartSendServices* send = sender();
    if (!send) return;
    ComposerModel::StartSendTarget target{row.project};
    tellFrame();  // the send's slip sets off from where the field stands now
    if (!send->composer.sendFromStartPage(editor_.typed.get(), target, row.agent, access, browser_)) return;
    consent_.reset();
    revealed_ = false;
    editor_.reset("");
    refresh("");
}

// Only history rows can be removed; for others it returns false and the key stays unhandled.
bool StartSearchField::removeHighlighted() {
    HistoryModel* history = this->history();
    const int highlighted = search_.highlighted();
    if (!history || highlighted < 0 || highlighted >= static_cast<int>(rows_.size())) return false;
    const auto* suggestion = rows_[highlighted].address();
    if (!suggestion || suggestion->kind != Kind::history) return false;
    // The id is copied and the payload used before the erase, as the pointer leads into rows_,
    // which is replaced just after.
    const std::string id = suggestion->id();
    auto undo = history->removeFromHistory(suggestion->payload);
    std::erase_if(address_, [&](const AddressSuggestion& row) { return row.id() == id; });
    rows_ = StartSuggestions::rows(address_, send_, showsSend(), sendLeads(), StartSuggestions::rowLimit(listRoom_));
    // rebuildRows is not used because it could jump back to the leading row. The highlight stays
    // at its index and so falls on the next row; removing the last of four moves it from 3 to 2,
    // if no other row fills the gap.
    search_.highlight(std::clamp(highlighted, 0, std::max(0, static_cast<int>(rows_.size()) - 1)));
    search_.preview(nullptr);
    showRows();
    SearchFieldController::confirmRemoval(services_.toasts, undo);
    return true;
}

// Empties the field and gives up the keys before the browser moves on, so text that has been acted
// on is not kept as a draft.
void StartSearchField::finish() {
    editor_.reset("");
    editor_.blur();
    refresh("");
}

}  // namespace vesk
