/*
 * Joins the address entry, its suggestion list and the resting display that covers the entry when
 * nobody is editing. Typing goes through `typedChanged`, which builds rows with `makeSuggestions`
 * and shows them; a command or a click ends in `submit` or `activate`, which blur the editor and
 * then act. Ending the edit puts the tab's address back and clears the rows, so anything needed
 * from a row has to be copied first. `updateResting` is the common refresh: page buttons, then the
 * chip, then the resting marks and words. Work put off to the main loop checks `life_` before
 * touching the field.
 */
#include "ui/addressbar/address_field.h"
#include "ui/addressbar/address_words.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include <gtkmm/gestureclick.h>
#include <gtkmm/image.h>

#include "core/addressbar/address_display.h"
#include "core/addressbar/address_inputs.h"
#include "core/base/main_loop.h"
#include "core/browser/failure_codes.h"
#include "core/files/preferences.h"
#include "core/search/typed_address.h"
#include "core/search/user_engines.h"
#include "core/text/unicode.h"
#include "ui/addressbar/addressbar_style.h"
#include "ui/design/accessibility.h"
#include "ui/design/design_system.h"
#include "ui/design/hover.h"
#include "ui/design/symbols.h"
#include "ui/design/text_scale.h"

namespace vesk {
namespace {

using Kind = AddressSuggestion::Kind;
using CommandKind = AddressFieldCommand::Kind;

// A change to this preference makes the field use a new source of remote suggestions.
constexpr const char* kEngineKey = "VeskSearchEngine";
constexpr const char* kSuggestionsKey = "VeskSearchSuggestions";

Gtk::Image* mark(const std::string& symbol, double points, int width) {
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(symbols::iconName(symbol));
    // Adding 0.5 before the cast rounds to the nearest pixel: a scaled 13.6 becomes 14, not 13. A
    // width of -1 leaves the image its natural width.
    image->set_pixel_size(static_cast<int>(vesk_text_scale::pt(points) + 0.5));
    image->set_size_request(width, -1);
    image->add_css_class("vesk-address-mark");
    return image;
}

Gtk::Label* label(const std::string& text, const char* css) {
    auto* made = Gtk::make_managed<Gtk::Label>(text);
    made->add_css_class(css);
    made->set_xalign(0);
    return made;
}

}  // namespace

// The preferences are picked through `services_`, since the parameter `services` has been moved
// from by then; `services_` therefore has to be declared before `preferences_`.
AddressField::AddressField(std::shared_ptr<BrowserModel> browser, AddressBarServices services)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 0),
      browser_(std::move(browser)),
      services_(std::move(services)),
      preferences_(services_.preferences ? *services_.preferences : Preferences::shared()) {
    addressbar_style::install();
    add_css_class("vesk-address-field");
    set_size_request(-1, 30);
    set_hexpand(true);
    set_valign(Gtk::Align::CENTER);

    text_.set_placeholder_text(kPlaceholder);
    text_.set_margin_start(9);
    text_.set_margin_end(8);
    text_.set_hexpand(true);
    text_.set_valign(Gtk::Align::CENTER);
    // A bare text is left out of the accessibility tree; this one is the address entry.
    g_object_set(text_.gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_TEXT_BOX, nullptr);
    accessibility::label(text_, "Address");
    text_.set_input_hints(Gtk::InputHints::NO_SPELLCHECK | Gtk::InputHints::NO_EMOJI);
    text_.set_input_purpose(Gtk::InputPurpose::URL);
    layers_.set_child(text_);
    // Presses pass through the resting display to the text below it.
    resting_.set_can_target(false);
    resting_.set_margin_start(11);
    resting_.set_margin_end(11);
    resting_.set_valign(Gtk::Align::CENTER);
    resting_.set_halign(Gtk::Align::FILL);
    layers_.add_overlay(resting_);
    // The field is never narrower than the resting address's least: its registrable domain shows whole.
    layers_.set_measure_overlay(resting_, true);
    layers_.set_hexpand(true);
    append(layers_);
    append(chip_);
    for (Gtk::Button* button : std::initializer_list<Gtk::Button*>{&popups_, &reader_, &zoom_, &star_}) {
        button->set_has_frame(false);
        // A click on a page button leaves the keyboard focus where it was.
        button->set_focus_on_click(false);
        button->set_valign(Gtk::Align::CENTER);
        button->add_css_class("vesk-address-page-button");
        append(*button);
    }
    zoom_.signal_clicked().connect([this] {
        if (tab_) tab_->resetZoom();
    });
    star_.signal_clicked().connect([this] { browser_->bookmarkPage(); });
    star_.set_margin_end(4);

    search_.hang(*this, list_, 6);
    list_.activate = [this](const AddressSuggestion& row, bool newTab) { activate(row, newTab); };

    // The whole shape starts editing, margins and resting label included; the chip keeps its clicks.
    auto click = Gtk::GestureClick::create();
    click->set_button(GDK_BUTTON_PRIMARY);
    click->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    // The gesture is captured as a raw pointer: a RefPtr held by its own handler would be a cycle
    // that keeps it alive for good.
    click->signal_pressed().connect([this, gesture = click.get()](int presses, double x, double y) {
        // While editing, presses belong to the text, which places the caret. The second press of a
        // double click is ignored here too.
        if (presses != 1 || editor_.isEditing.get()) return;
        if (onButton(x, y)) return;
        // Claiming in the capture phase keeps the press from the text, which would otherwise
        // handle it as well and set its own caret.
        gesture->set_state(Gtk::EventSequenceState::CLAIMED);
        // The lock shows the certificate the page came with.
        if (onPadlock(x, y) && services_.pages) return services_.pages->showCertificate(tab_);
        editor_.focus(url());
    });
    add_controller(click);

    onHover(*this, [this](bool inside) {
        if (inside) add_css_class("hovering");
        else remove_css_class("hovering");
    });

    connections_ += browser_->focusAddress.observe([this] { focusRequested(); });
    connections_ += preferences_.changed().connect([this](const std::string& key) {
        // A suggestion source handed in through the services stays in use whatever engine is
        // chosen.
        if (key == kEngineKey && !services_.suggestionSource)
            search_.remote().use(EngineSuggestions::make(preferences_));
    });
    // The marks follow the text size.
    connections_ += DesignSystem::shared().changed().connect([this] {
        // The look itself hasn't changed, so without this reset updateResting would keep the marks
        // in their old size.
        restingLook_.reset();
        updateResting();
    });
    connections_ += browser_->bookmarks.observe([this] { updatePageButtons(); });
    updateResting();
}

// Takes a point in the field's coordinates and converts it for each button. Hidden buttons don't
// count, so a press where one would be starts editing.
bool AddressField::onButton(double x, double y) {
    for (Gtk::Widget* button : std::initializer_list<Gtk::Widget*>{&chip_, &popups_, &reader_, &zoom_, &star_}) {
        double bx = 0, by = 0;
        if (button->get_visible() && translate_coordinates(*button, x, y, bx, by) && button->contains(bx, by))
            return true;
    }
    return false;
}

bool AddressField::onPadlock(double x, double y) {
    double px = 0, py = 0;
    // `padlock_` is null unless the resting look is the secure one, and it is unmapped while
    // editing hides the resting display. The tab is needed by the caller, which shows its
    // certificate.
    return padlock_ && tab_ && padlock_->get_mapped() && translate_coordinates(*padlock_, x, y, px, py) &&
           padlock_->contains(px, py);
}

void AddressField::updatePageButtons() {
    // An empty start tab or a missing address has no page to zoom or bookmark.
    bool page = tab_ && !tab_->isEmptyStartTab() && !url().empty();
    double zoom = tab_ ? tab_->zoom.get() : 1;
    // Compared with the tab's own default, not with 100%: a tab at 1.1 whose default is 1.1 shows
    // no button. The tolerance absorbs floating-point noise.
    zoom_.set_visible(page && std::abs(zoom - (tab_ ? tab_->defaultZoom() : 1)) > 0.001);
    if (zoom_.get_visible()) {
        // 1.15 * 100 comes out just under 115 in floating point; rounding gives 115% where a plain
        // cast would give 114%.
        std::string level = std::to_string(static_cast<int>(std::lround(zoom * 100))) + "%";
        zoom_.set_label(level);
        zoom_.set_tooltip_text("Return to the Default Zoom");
        accessibility::label(zoom_, "Zoom " + level + ", return to the default zoom");
    }
    star_.set_visible(page);
    // The whole address has to match, character for character, for the page to count as
    // bookmarked.
    bool marked =
        std::ranges::any_of(browser_->bookmarks.get(), [&](const Bookmark& each) { return each.url == url(); });
    const std::string starIcon = symbols::iconName(marked ? "star.fill" : "star");
    // Setting the icon is skipped when it is already the right one, since this runs at every
    // refresh.
    if (star_.get_icon_name().raw() != starIcon) star_.set_icon_name(starIcon);
    star_.set_tooltip_text(marked ? "Edit Bookmark…" : "Bookmark Page…");
    accessibility::label(star_, marked ? "Edit Bookmark" : "Bookmark Page");
    marked ? star_.add_css_class("marked") : star_.remove_css_class("marked");
}

AddressField::~AddressField() {
    // Ends first, so callbacks still waiting in the main loop or for an answer find the field
    // gone. The observers are cut while the members they use still exist.
    life_.end();
    connections_.cut();
    tabConnections_.cut();
    search_.release();
}

const std::string& AddressField::url() const {
    // The method returns a reference, so the empty address needs storage that outlives the call.
    static const std::string none;
    return tab_ ? tab_->url.get() : none;
}

bool AddressField::suggestionsOn() const { return preferences_.get<bool>(kSuggestionsKey, true); }

SearchEngine AddressField::engine() const { return preferredSearchEngine(preferences_); }

// The page's engine while none of the user's engines has its site name or its description's host.
std::optional<SearchEngineOffer> AddressField::engineOffer() const {
    if (!tab_ || !tab_->searchEngineOffer.get()) return std::nullopt;
    const SearchEngineOffer& offer = *tab_->searchEngineOffer.get();
    auto host = Address::host(offer.description);
    // Names are compared without regard to case: an engine called "Example" hides an offer called
    // "example".
    std::string name = unicode::lowercased(opensearch::siteName(offer.title, offer.description));
    for (const UserSearchEngine& each : user_search_engines::all(preferences_)) {
        // Two missing hosts would compare equal, so hosts are compared just when the offer has
        // one.
        if (unicode::lowercased(each.name) == name || (host && Address::host(each.address) == host))
            return std::nullopt;
    }
    return offer;
}

// By value: closing the list drops the row it came from.
void AddressField::addSearchEngine(std::string description) {
    editor_.blur();
    // The answer can come after the field is gone. The callback therefore holds its own copy of
    // `toasts` and checks `alive` before showing anything.
    opensearch::add(preferences_, description,
                    [toasts = services_.toasts, alive = life_.watch()](bool added, std::string message) {
                        if (alive.isOver() || !toasts) return;
                        toasts->show(message, added ? ToastCenter::Kind::info : ToastCenter::Kind::error);
                    });
}

void AddressField::setTab(TabPointer tab) {
    if (tab == tab_) return;
    // Has to be read before `tab_` is replaced.
    bool first = !tab_;
    // The old tab's observers go first, or its later changes would still refresh this field.
    tabConnections_.cut();
    tab_ = std::move(tab);
    chip_.setTab(tab_);
    chip_.setOpen(false);
    popups_.setTab(tab_);
    reader_.setTab(tab_);
    // Read by updateChip, which runs several times before the flag is cleared below.
    switchingTab_ = true;  // another tab's label and chip show at once
    editor_.reset(url());
    clearSuggestions();
    if (tab_) {
        tabConnections_ += tab_->url.observe([this] {
            // A page that navigates while the user types must not overwrite the typed text; the
            // resting display is refreshed either way.
            if (!editor_.isEditing.get()) editor_.reset(url());
            updateResting();
        });
        tabConnections_ += tab_->passedCertificateWarning.observe([this] { updateResting(); });
        tabConnections_ += tab_->verifiedOrigin.observe([this] { updateResting(); });
        tabConnections_ += tab_->pageFailure.observe([this] { updateResting(); });
        tabConnections_ += tab_->loading.observe([this] { updateResting(); });
        tabConnections_ += tab_->addressFacts.observe([this] { updateChip(); });
        tabConnections_ += tab_->agentTab.observe([this] { updateChip(); });
        tabConnections_ += tab_->zoom.observe([this] { updatePageButtons(); });
    }
    updateResting();
    switchingTab_ = false;
    // A focus request may have come before the field had a tab. It is cleared as it is taken, so
    // it is met once, and the posted call does nothing if the field has gone by then.
    if (first && browser_->addressFocusPending) {
        browser_->addressFocusPending = false;
        main_loop::post(life_.guard([this] { editor_.focus(url()); }));
    }
}

// MARK: Rows

void AddressField::typedChanged() {
    // The chip depends on whether the typed text still equals the address, so it is refreshed at
    // each change.
    updateChip();
    const std::string& text = editor_.typed.get();
    if (editor_.isEditing.get() && text != url()) {
        // The remote source hears of the query before the rows are built, since makeSuggestions
        // asks it for what it has for this text.
        search_.remote().update(text, suggestionsOn(), privateWindow());
        suggestions_ = makeSuggestions(text);
        // New rows start from the first; a highlight left from the old rows could point past their
        // end.
        search_.highlight(0);
        showRows();
    } else {
        clearSuggestions();
    }
}

std::vector<AddressSuggestion> AddressField::makeSuggestions(const std::string& query) {
    AddressSuggestions::Inputs in = address_inputs::fromBrowser(query, *browser_, services_.history.get());
    // A private window gets no dev servers, remote search suggestions or engine offer.
    if (!privateWindow() && services_.workspace) in.servers = services_.workspace->devServers(query);
    if (suggestionsOn() && !privateWindow()) in.searchSuggestions = search_.remote().suggestions(query);
    if (tab_) in.activeTabID = tab_->id();
    // While a row is being previewed, the inline completion is left out of the rows.
    if (!editor_.state.preview) in.completion = editor_.state.completion;
    in.engine = engine();
    if (auto keyword = user_search_engines::keywordEngine(preferences_, query)) in.keywordEngine = keyword->name;
    if (!privateWindow()) in.engineOffer = engineOffer();
    std::vector<AddressSuggestion> rows = AddressSuggestions::make(in);
    if (privateWindow() || !services_.workspace) {
        // Such a row would have nowhere to go: without a workspace, or in a private window, no
        // task is sent.
        std::erase_if(rows, [](const AddressSuggestion& row) { return row.kind == Kind::sendAsTask; });
    }
    return rows;
}

void AddressField::answerArrived() {
    const std::string& text = editor_.typed.get();
    // Late answers are dropped once editing has ended or the text is empty or back at the address.
    // They also wait while the user is on a lower row, so that row doesn't shift away.
    if (!editor_.isEditing.get() || search_.highlighted() != 0 || text == url() || text.empty()) return;
    suggestions_ = makeSuggestions(text);
    showRows();
}

void AddressField::clearSuggestions() {
    suggestions_.clear();
    search_.highlight(0);
    // Cancels the pending request, as its answer no longer belongs to what is shown. With no rows
    // left, showRows closes the list.
    search_.remote().cancel();
    showRows();
}

void AddressField::showRows() {
    if (!editor_.isEditing.get() || suggestions_.empty()) {
        search_.closeList();
        return;
    }
    list_.show(suggestions_, search_.highlighted(), browser_->tabs.get(),
               [this](const std::string& address) -> SiteIconPointer {
                   return tab_ && tab_->cachedIcon ? tab_->cachedIcon(address) : nullptr;
               });
    // Follows the field less 8, but at least 200: a field of 600 gives 592, and one of 150 gives
    // 200 rather than 142.
    list_.set_size_request(std::max(get_width() - 8, 200), -1);
    search_.showList(*this);
}

std::optional<InlineCompletion> AddressField::complete(const std::string& text) {
    return address_inputs::completion(text, *browser_, tab_, services_.history.get());
}

// MARK: Commands

bool AddressField::handle(const AddressFieldCommand& command) {
    switch (command.kind) {
        case CommandKind::up:
        case CommandKind::down:
            // False tells the caller the command wasn't used.
            if (suggestions_.empty()) return false;
            move(command.kind == CommandKind::up ? -1 : 1);
            return true;
        case CommandKind::escape:
            // Escape works in steps. While the editor has a step of its own to take back, editing
            // goes on with the result; otherwise the address is restored, the list closed and the
            // focus given up.
            if (editor_.escape()) {
                search_.highlight(0);
                if (editor_.typed.get() != url()) suggestions_ = makeSuggestions(editor_.typed.get());
                showRows();
            } else {
                editor_.reset(url());
                clearSuggestions();
                editor_.blur();
            }
            return true;
        case CommandKind::removeHighlighted: return removeHighlighted();
        case CommandKind::open: submit(command.newTab); return true;
    }
    return false;
}

void AddressField::previewHighlighted() {
    const int highlighted = search_.highlighted();
    // Row 0 stands for what was typed, so it isn't previewed. With three rows, highlights 1 and 2
    // give a preview and 0 gives null.
    const bool onRow = highlighted != 0 && highlighted < static_cast<int>(suggestions_.size());
    search_.preview(onRow ? &suggestions_[static_cast<std::size_t>(highlighted)] : nullptr);
}

void AddressField::move(int delta) {
    if (suggestions_.empty()) return;
    search_.step(delta, static_cast<int>(suggestions_.size()));
    previewHighlighted();
    showRows();
}

void AddressField::submit(bool newTab) {
    // A copy, because blurring puts the tab's address back into the typed text.
    std::string text(unicode::trimmed(editor_.typed.get()));
    const int highlighted = search_.highlighted();
    const AddressSuggestion* chosen = highlighted >= 0 && highlighted < static_cast<int>(suggestions_.size())
                                          ? &suggestions_[static_cast<std::size_t>(highlighted)]
                                          : nullptr;
    // The new-tab variant of the command doubles as "send as task" when there is a workspace and
    // the window isn't private. Any other text or row goes on to the cases below.
    if (newTab && !privateWindow() && services_.workspace) {
        if (chosen && chosen->kind == Kind::sendAsTask) {
            // `chosen` points into `suggestions_`, which is emptied when editing ends, so the task
            // is copied before the blur.
            std::string task = chosen->payload;
            editor_.blur();
            services_.workspace->sendAsTask(task);
            return;
        }
        // Typed text that reads like a task is sent as one just while the first row is
        // highlighted; a lower row the user moved to wins over the text.
        if (highlighted == 0 && AddressSuggestions::isTaskLike(text)) {
            editor_.blur();
            services_.workspace->sendAsTask(text);
            return;
        }
    }
    if (highlighted >= 1 && chosen) {
        // Copied for the same reason: activate blurs before it finishes using the row.
        AddressSuggestion row = *chosen;
        activate(row, newTab);
        return;
    }
    // Row 0, or no row at all, is decided by the typed text. If that gives no target, the field
    // goes back to the tab's address.
    if (std::optional<std::string> target = search_.typedTarget()) {
        open(*target, newTab);
    } else {
        editor_.reset(url());
        clearSuggestions();
        editor_.blur();
    }
}

void AddressField::open(const std::string& text, bool newTab) {
    editor_.blur();
    if (newTab) {
        browser_->newTab(text);
    } else if (tab_) {
        tab_->navigate(text);
        // Focus moves to the page when navigating in place; a new tab is left to the browser
        // model.
        focusPageSoon();
    }
}

void AddressField::activate(const AddressSuggestion& row, bool newTab) {
    switch (row.kind) {
        case Kind::open: case Kind::bookmark: case Kind::history: case Kind::devServer: case Kind::search:
            open(row.payload, newTab);
            return;
        case Kind::suggestion:
            // This payload is search words, so the preferred engine turns it into an address; the
            // kinds above carry a payload that can be opened as it is.
            open(defaultSearchURL(preferences_, row.payload), newTab);
            return;
        case Kind::addSearchEngine:
            addSearchEngine(row.payload);
            return;
        case Kind::switchToTab: {
            editor_.blur();
            // The tab may have closed since the row was made; then nothing is selected.
            if (TabPointer target = browser_->tab(row.payload)) browser_->select(target);
            return;
        }
        case Kind::sendAsTask:
            editor_.blur();
            if (services_.workspace) services_.workspace->sendAsTask(row.payload);
            return;
    }
}

bool AddressField::removeHighlighted() {
    const int highlighted = search_.highlighted();
    if (highlighted < 0 || highlighted >= static_cast<int>(suggestions_.size())) return false;
    const AddressSuggestion& row = suggestions_[static_cast<std::size_t>(highlighted)];
    // Other kinds aren't history entries, so the command is reported as unused.
    if (row.kind != Kind::history || !services_.removeFromHistory) return false;
    // Runs before the erase, because `row` refers to the element about to go.
    std::function<void()> undo = services_.removeFromHistory(row.payload);
    suggestions_.erase(suggestions_.begin() + highlighted);
    // Keeps the highlight in range. Removing row 2 of three leaves two rows and gives min(2, 1) =
    // 1; removing the sole row gives 0.
    search_.highlight(std::min(highlighted, std::max(0, static_cast<int>(suggestions_.size()) - 1)));
    previewHighlighted();
    showRows();
    SearchFieldController::confirmRemoval(services_.toasts, undo);
    return true;
}

// MARK: Focus and editing

void AddressField::focusRequested() {
    // A pending request is taken by the first field to see it and cleared. Without one, just the
    // field whose tab is selected answers, so other fields on the same browser model stay quiet.
    if (browser_->addressFocusPending) {
        browser_->addressFocusPending = false;
        editor_.focus(url());
    } else if (tab_ && tab_->selection.isSelected.get()) {
        editor_.focus(url());
    }
}

void AddressField::focusPageSoon() {
    // `alive` is tested before any member is read. The tab is looked up when the call runs, so the
    // focus goes to the tab shown at that moment.
    main_loop::post([this, alive = life_.watch()] {
        if (!alive.isOver() && tab_ && services_.pages) services_.pages->focusPage(tab_);
    });
}

void AddressField::editingChanged() {
    bool editing = editor_.isEditing.get();
    if (editing) {
        chip_.setOpen(false);
        add_css_class("editing");
        // The shown text too: letters typed meanwhile are read into the typed one a moment later.
        main_loop::post([this, alive = life_.watch()] {
            // Selecting the whole address lets the first letter replace it. If a letter has
            // already arrived, selecting would make the next one wipe it out.
            if (!alive.isOver() && editor_.typed.get() == url() && std::string(text_.get_text()) == url()) text_.select_region(0, -1);
        });
    } else {
        remove_css_class("editing");
        // Text that was typed but not opened is dropped here, before updateResting draws the
        // address again.
        editor_.reset(url());
        clearSuggestions();
    }
    if (!privateWindow() && services_.workspace) services_.workspace->editingChanged(editing);
    updateResting();
}

// The width the address needs before the chip gets any: the host, the marks in front of it and
// room behind. With a host 90 wide, a secure page and pt(28) equal to 28, that is 90 + 32 + 28 + 6
// = 156; with no mark it is 90 + 11 + 28 + 6 = 135.
double AddressField::addressFloor(const AddressDisplay& display) {
    using Security = AddressDisplay::Security;
    double host = std::ceil(vesk_text_scale::width(display.host, 13, Pango::Weight::MEDIUM));
    double lead = 11;
    if (display.security == Security::secure || display.security == Security::local) lead = 32;
    if (display.security == Security::notSecure) {
        // The warning's words are translated text width plus its glyph, so this lead is measured
        // at the current text scale instead of being a constant.
        lead = std::ceil(vesk_text_scale::width("Not secure", 12.5, Pango::Weight::NORMAL)) + 4 + vesk_text_scale::pt(14) + 8 + 11;
    }
    return host + lead + vesk_text_scale::pt(28) + 6;
}

double AddressField::chipRoom(double fieldWidth, double floor) {
    // Before the first allocation the width is 0, and the chip gets its full allowance rather than
    // none.
    if (fieldWidth <= 0) return AddressChipLabel::kMaximumWidth;
    // A width of 300 with a floor of 156 leaves 138, then capped at the maximum. A width of 150
    // would give -12, which becomes 0.
    return std::min(AddressChipLabel::kMaximumWidth, std::max(0.0, fieldWidth - floor - 6));
}

AddressDisplay AddressField::restingDisplay() const {
    AddressDisplay display(url());
    // The address alone can suggest secure; the connection then confirms or lowers it. Local and
    // other addresses keep what the address says.
    if (display.security == AddressDisplay::Security::secure && tab_) display.security = connectionSecurity(*tab_);
    return display;
}

// The lock is for a document that arrived over a verified TLS connection; an https address that
// failed or is still on its way shows none, and one refused or let past for its certificate is not secure.
AddressDisplay::Security AddressField::connectionSecurity(const BrowserTab& tab) {
    using Security = AddressDisplay::Security;
    // A failure is looked at first, so it outweighs a verified origin that may still be set.
    if (const auto& failure = tab.pageFailure.get()) {
        // The certificate codes form a range with clientCertificateRequired at the low end and
        // secureConnectionFailed at the high end, both included.
        bool certificate = failure->certificate || (failure->code <= failure_code::secureConnectionFailed &&
                                                    failure->code >= failure_code::clientCertificateRequired);
        return certificate ? Security::notSecure : Security::other;
    }
    if (tab.passedCertificateWarning.get()) return Security::notSecure;
    const auto& verified = tab.verifiedOrigin.get();
    // The verified origin must belong to the current address: one left from the previous page
    // gives no lock for the next. The first test keeps a missing origin from matching an address
    // that has none.
    return verified && verified == SiteOrigin::fromURL(tab.url.get()) ? Security::secure : Security::other;
}

// The chip's room follows the field's width; it is rebuilt after this allocation.
void AddressField::size_allocate_vfunc(int width, int height, int baseline) {
    Gtk::Box::size_allocate_vfunc(width, height, baseline);
    // The chip's refresh can cause another allocation; stopping at an unchanged width keeps the
    // two from setting each other off without end.
    if (width == fieldWidth_) return;
    fieldWidth_ = width;
    main_loop::post(life_.guard([this] { updateChip(); }));
}

void AddressField::updateChip() {
    bool editing = editor_.isEditing.get();
    std::vector<AddressChipFact> facts;
    // While editing, the chip stays until the text differs from the address, then makes way for
    // the typing.
    if (tab_ && (!editing || editor_.typed.get() == url())) facts = AddressChipFacts::visible(*tab_);
    int buttons = 0;
    for (Gtk::Widget* button : std::initializer_list<Gtk::Widget*>{&popups_, &reader_, &zoom_, &star_}) {
        // Starts at zero for each button, so a hidden one adds nothing but its end margin.
        int minimum = 0, natural = 0, b1 = 0, b2 = 0;
        if (button->get_visible()) button->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, b1, b2);
        buttons += natural + button->get_margin_end();
    }
    // With a field of 600, buttons taking 60 and a floor of 156, the chip may have 600 - 60 - 156
    // - 6 = 378, up to its maximum. During a tab switch it changes without animation.
    chip_.show(facts, chipRoom(fieldWidth_ - buttons, addressFloor(restingDisplay())), !switchingTab_);
    text_.set_margin_end(facts.empty() ? 8 : 6);
    resting_.set_margin_end(facts.empty() ? 11 : 6);
}

void AddressField::updateResting() {
    // Comes before updateChip, which measures the buttons that are visible at that point.
    updatePageButtons();
    updateChip();
    bool editing = editor_.isEditing.get();
    // The text is made all but transparent rather than hidden, because a hidden widget can't take
    // the focus.
    text_.set_opacity(editing ? 1 : 0.011);
    resting_.set_visible(!editing);
    AddressDisplay display = restingDisplay();
    bool startTab = !tab_ || tab_->isEmptyStartTab();
    // Holds just what decides which widgets are needed. Moving between pages of the same look
    // keeps the marks and sends the new host and path to `words_`.
    RestingLook look{display.security, startTab, startTab || display.host.empty()};
    if (look != restingLook_) buildResting(look);
    if (words_) words_->show(display.host, display.path);
    std::string spoken = look.placeholder ? kPlaceholder : display.text();
    accessibility::label(resting_, spoken);
    // The accessible entry is the text, not the label drawn over it, so the text carries the
    // resting address as its description.
    gtk_accessible_update_property(GTK_ACCESSIBLE(text_.gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, spoken.c_str(),
                                   -1);
}

void AddressField::buildResting(const RestingLook& look) {
    restingLook_ = look;
    // Both point at children that the loop below removes and thereby destroys; `words_` stays null
    // when the placeholder is shown, and `padlock_` in all looks but the secure one.
    words_ = nullptr;
    padlock_ = nullptr;
    while (auto* child = resting_.get_first_child()) resting_.remove(*child);
    switch (look.security) {
        case AddressDisplay::Security::secure:
            padlock_ = mark("lock.fill", 10.5, 13);
            resting_.append(*padlock_);
            break;
        case AddressDisplay::Security::local:
            resting_.append(*mark("globe", 12, 13));
            break;
        case AddressDisplay::Security::notSecure: {
            auto* warning = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
            warning->append(*mark("exclamationmark.triangle", 11, -1));
            warning->append(*label("Not secure", "vesk-address-warning"));
            resting_.append(*warning);
            break;
        }
        case AddressDisplay::Security::other:
            // A page that is neither verified nor known to be insecure gets no mark; the
            // magnifying glass belongs to the start tab.
            if (look.startTab) resting_.append(*mark("magnifyingglass", 12, -1));
            break;
    }
    if (look.placeholder) {
        resting_.append(*label(kPlaceholder, "vesk-address-placeholder"));
    } else {
        // Left empty here: updateResting fills in the host and path right after this returns.
        words_ = Gtk::make_managed<AddressWords>();
        resting_.append(*words_);
    }
}

}  // namespace vesk
