/*
 * Builds the column of strips that a card shows for its current tab: agent banner, permission
 * prompt, offer to save a password or address, notice and find bar. CardBars gives them four fixed
 * slots; showing another tab cuts the old tab's observations and brings the slots up to date, and
 * later changes refresh just the strip concerned. The two site strips are made once and then
 * pointed at one tab after another, while banners and notices are made anew. Clicks go out to the
 * prompt queue, the tab or the browser, and the strips follow the observed values rather than
 * changing themselves. Work queued for later is tied to a lifetime object, so it must be ended or
 * renewed when its strip or subject goes.
 */
#include "ui/card/card_bars.h"

#include <algorithm>

#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/image.h>

#include "core/base/main_loop.h"
#include "core/base/next_turn.h"
#include "core/cardscreen/card_rules.h"
#include "ui/design/accessibility.h"
#include "ui/design/activity_glyph.h"
#include "ui/design/controls.h"
#include "ui/design/css_text.h"
#include "ui/design/design_system.h"
#include "ui/design/line_clamp.h"
#include "ui/design/spacer.h"
#include "ui/design/symbols.h"
#include "ui/design/text_scale.h"

namespace vesk {
namespace {

// The size follows the text scale and is rounded to whole pixels. The image is hidden from
// assistive technology, so the bar's text or label has to carry its meaning.
Gtk::Image* symbolImage(const std::string& name, double points) {
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(symbols::iconName(name));
    image->set_pixel_size(static_cast<int>(std::lround(vesk_text_scale::pt(points))));
    accessibility::hide(*image);
    return image;
}

// Splits `classes` at spaces, so "sentence ink2" adds two classes; doubled or trailing spaces give
// empty pieces, which are skipped.
Gtk::Label* label(const std::string& text, const std::string& classes) {
    auto* made = Gtk::make_managed<Gtk::Label>(text);
    made->set_xalign(0);
    for (size_t start = 0; start < classes.size();) {
        size_t end = classes.find(' ', start);
        if (end == std::string::npos) end = classes.size();
        if (end > start) made->add_css_class(classes.substr(start, end - start));
        start = end + 1;
    }
    return made;
}

// Shift, Control or Alt disqualifies the key; other state bits, such as Caps Lock, are ignored.
bool isPlainEscape(guint key, Gdk::ModifierType state) {
    const auto modifiers =
        Gdk::ModifierType::SHIFT_MASK | Gdk::ModifierType::CONTROL_MASK | Gdk::ModifierType::ALT_MASK;
    return key == GDK_KEY_Escape && (state & modifiers) == Gdk::ModifierType(0);
}

// A widget is not its own ancestor, so focus on the widget itself needs the separate comparison.
// Null focus counts as not held.
bool holdsFocus(Gtk::Widget& widget, Gtk::Widget* focus) {
    return focus && (focus == &widget || focus->is_ancestor(widget));
}

Gtk::Button* textButton(const std::string& title, VeskButtonStyle::Kind kind, VeskButtonStyle::Size size = VeskButtonStyle::Size::small) {
    auto* button = vesk_controls::button({title}, {kind, size});
    // A click leaves the keyboard focus where it was, for instance in the page or a text field.
    button->set_focus_on_click(false);
    button->set_valign(Gtk::Align::CENTER);
    return button;
}

void barLook(Gtk::Box& bar, int height, const std::string& kind = "") {
    bar.add_css_class("vesk-card-bar");
    if (!kind.empty()) bar.add_css_class(kind);
    // The height is a minimum, so a question or notice that wraps to two lines can still make its
    // bar taller; -1 leaves the width to the layout.
    bar.set_size_request(-1, height);
    bar.set_hexpand(true);
}

}  // namespace

// Agent banners.

AgentBanner::AgentBanner(const TabPointer& tab, std::function<void()> takeOver) : Gtk::Box(Gtk::Orientation::HORIZONTAL, 8) {
    // Sentence and button title are read once, here. The banner does not follow its tab;
    // CardBars::rebuildAgent replaces it when the tab's agent state changes.
    barLook(*this, 36);
    set_name("agent-banner");
    auto* glyph = Gtk::make_managed<ActivityGlyph>(14, false);
    glyph->set_valign(Gtk::Align::CENTER);
    append(*glyph);
    // Pango markup needs a literal colour and cannot use a style class, so the ink is resolved for
    // the present appearance.
    std::string ink = css::colour(vesk_color::value(VeskColor::Token::ink, DesignSystem::shared().appearance()));
    auto runs = card_rules::agentBannerSentence(*tab);
    auto* sentence = label("", "sentence ink2");
    sentence->set_markup(card_rules::markup(runs, ink));
    sentence->set_ellipsize(Pango::EllipsizeMode::END);
    sentence->set_single_line_mode(true);
    sentence->set_hexpand(true);
    sentence->set_valign(Gtk::Align::CENTER);
    append(*sentence);
    append(*spacer(8));
    // Only the wording depends on whether the task has ended; both titles run the same callback.
    std::string title = tab->agentTaskEnded.get() ? "Keep tab" : "Take over";
    auto* button = textButton(title, VeskButtonStyle::Kind::secondary);
    button->signal_clicked().connect(std::move(takeOver));
    append(*button);
    accessibility::label(*this, card_rules::plainText(runs) + ". " + title);
}

YoursNowBanner::YoursNowBanner() : Gtk::Box(Gtk::Orientation::HORIZONTAL, 8) {
    barLook(*this, 36, "yours-now");
    set_name("yours-now-banner");
    auto* check = symbolImage("checkmark", 11);
    check->add_css_class("ok");
    append(*check);
    auto* text = label("This tab is yours now.", "sentence ink2");
    append(*text);
    append(*spacer(0));
}

YoursNowBanner::~YoursNowBanner() {
    // Ends the lifetime that a queued `gone` is tied to, then the tick whose callback uses this
    // banner.
    life_.end();
    tick_.stop();
}

void YoursNowBanner::fadeOut(std::function<void()> gone) {
    // A target of 0 means that a fade has already begun, so a second call neither restarts it nor
    // replaces the first `gone`.
    if (fade_.target() == 0) return;
    fade_.set(0, VeskMotion::chosen(VeskMotion::disclose, DesignSystem::shared().reduceMotion()), VeskFade::now());
    whileMoving(*this, tick_, fade_, [this, gone] {
        double now = VeskFade::now();
        set_opacity(std::clamp(fade_.level(now), 0.0, 1.0));
        // Queued rather than called: CardBars passes a callback that removes this banner, which
        // would otherwise be destroyed inside its own frame callback.
        if (!fade_.moving(now)) main_loop::soon(life_, gone);
    });
}

// Permission prompts.

PermissionPromptBar::PermissionPromptBar(PermissionPromptQueue& prompts)
    : Gtk::Box(Gtk::Orientation::VERTICAL), prompts_(prompts) {
    set_name("permission-prompt-bar");
    // A click on the bar gives it the keys, so Escape answers it.
    set_focusable(true);
    auto click = Gtk::GestureClick::create();
    // In the capture phase the bar sees the press before its buttons do.
    click->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    click->signal_pressed().connect([this](int, double, double) {
        // Takes the focus only from outside the bar, so a press does not pull it away from a
        // button or checkbox already holding it.
        if (auto* root = get_root(); root && !holdsFocus(*this, root->get_focus())) grab_focus();
    });
    add_controller(click);
    auto keys = Gtk::EventControllerKey::create();
    // Reports the key as handled only if a prompt was really refused; other keys, and Escape with
    // nothing shown, travel on.
    keys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType state) { return isPlainEscape(key, state) && dismiss(); }, false);
    add_controller(keys);
    observations_ += prompts_.requests.observe([this] { rebuild(); });
    observations_ += prompts_.presentsInline.observe([this] { rebuild(); });
    rebuild();
}

void PermissionPromptBar::setTab(std::optional<std::string> tabID) {
    if (tabID == tabID_) return;
    tabID_ = std::move(tabID);
    rebuild();
}

void PermissionPromptBar::rebuild() {
    // The first request of this tab wins. Later ones wait in the queue and get their turn when an
    // answer changes `requests` and this runs again.
    const PermissionRequest* request = nullptr;
    for (const auto& each : prompts_.requests.get()) {
        // Otherwise the window asks in an alert.
        if (!prompts_.presentsInline.get()) break;
        if (each.tabID == tabID_) {
            request = &each;
            break;
        }
    }
    std::optional<std::string> id = request ? std::optional(request->id) : std::nullopt;
    // The same request keeps its row, and with it a ticked checkbox and the focus, when some other
    // request comes or goes. With no request there is no child either, so the code goes on and
    // hides the bar.
    if (id == shownID_ && get_first_child()) return;
    shownID_ = id;
    while (Gtk::Widget* child = get_first_child()) remove(*child);
    set_visible(request != nullptr);
    if (!request) return;
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    barLook(*row, 44, "asks");
    const auto& kinds = request->kinds;
    auto has = [&](PermissionKind kind) { return std::find(kinds.begin(), kinds.end(), kind) != kinds.end(); };
    bool downloads = request->asksForDownloads();
    // The order decides when several kinds are asked for at once: camera with microphone shows
    // "video", and the microphone is what remains when no other test matches.
    std::string symbolName = downloads                            ? "arrow.down.circle"
                             : has(PermissionKind::notifications) ? "preferences-system-notifications-symbolic"
                             : has(PermissionKind::camera)        ? "video"
                             : has(PermissionKind::location)      ? "location"
                                                                  : "mic";
    auto* symbol = symbolImage(symbolName, 14);
    symbol->add_css_class("ink2");
    symbol->set_size_request(20, -1);
    symbol->set_name(symbolName);
    row->append(*symbol);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    texts->set_valign(Gtk::Align::CENTER);
    auto* question = label(request->question(), "question ink");
    clampLines(*question, 2);
    texts->append(*question);
    if (auto detail = request->detail()) {
        auto* line = label(*detail, "detail ink3");
        line->set_ellipsize(Pango::EllipsizeMode::END);
        texts->append(*line);
    }
    row->append(*texts);
    row->append(*spacer(8));
    // A tick made for the previous request must not carry over to this one.
    remember_ = false;
    // A remembered answer to an embedded frame would hold on every site that embeds it; the queue
    // keeps every answer on downloads.
    if (!request->embeddedIn && !downloads) {
        auto* check = Gtk::make_managed<Gtk::CheckButton>("Remember for " + originText(request->origin));
        check->set_focus_on_click(false);
        check->set_valign(Gtk::Align::CENTER);
        // The choice is only noted here; it takes effect when one of the buttons sends the answer.
        check->signal_toggled().connect([this, check] { remember_ = check->get_active(); });
        row->append(*check);
    }
    auto* deny = textButton(downloads ? "Block" : "Don’t Allow", VeskButtonStyle::Kind::secondary);
    deny->signal_clicked().connect([this] { answer(false); });
    row->append(*deny);
    auto* allow = textButton("Allow", VeskButtonStyle::Kind::primary);
    allow->signal_clicked().connect([this] { answer(true); });
    row->append(*allow);
    g_object_set(row->gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_GROUP, nullptr);
    accessibility::label(*row, request->question());
    append(*row);
}

// Password save bar.

namespace {

// A bar's row that asks, led by its symbol in `ink`.
Gtk::Box* askingRow(const char* symbolName, const char* ink) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    barLook(*row, 44, "asks");
    auto* symbol = symbolImage(symbolName, 14);
    symbol->add_css_class(ink);
    symbol->set_size_request(20, -1);
    row->append(*symbol);
    return row;
}

// Ends an asking row with Not Now and the save button; the row speaks as a group named by its question.
void endAskingRow(Gtk::Box& row, const std::string& saveTitle, const std::string& question,
                  const std::function<void(TabPasswords::Choice)>& answer) {
    auto* later = textButton("Not Now", VeskButtonStyle::Kind::secondary);
    // Captures the callback by copy, because the parameter is a reference that may be gone by the
    // time of the click.
    later->signal_clicked().connect([answer] { answer(TabPasswords::Choice::notNow); });
    row.append(*later);
    auto* save = textButton(saveTitle, VeskButtonStyle::Kind::primary);
    save->signal_clicked().connect([answer] { answer(TabPasswords::Choice::save); });
    row.append(*save);
    g_object_set(row.gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_GROUP, nullptr);
    accessibility::label(row, question);
}

}  // namespace

PasswordSaveBar::PasswordSaveBar() : Gtk::Box(Gtk::Orientation::VERTICAL) {
    set_name("password-save-bar");
    rebuild();
}

// The pointer is not owned. Null detaches the bar, and passing the same pointer again changes
// nothing, so an answer under way is kept.
void PasswordSaveBar::setPasswords(TabPasswords* passwords) {
    if (passwords == passwords_) return;
    observation_.cut();
    // An answer still on its way was for the tab shown before.
    life_.renew();
    passwords_ = passwords;
    if (passwords_) {
        // Both offers are observed, since the end of a password offer can uncover an address
        // offer.
        observation_ += passwords_->offer.observe([this] { rebuild(); });
        observation_ += passwords_->addressOffer.observe([this] { rebuild(); });
    }
    rebuild();
}

void PasswordSaveBar::rebuild() {
    // Empty values for the references below to bind to when there is no tab, or when a password
    // offer keeps the address offer back.
    static const std::optional<PasswordOffer> none;
    static const std::optional<AddressOffer> noAddress;
    const auto& offer = passwords_ ? passwords_->offer.get() : none;
    // A password offer goes first; the address is looked at only when there is none.
    const auto& address = passwords_ && !offer ? passwords_->addressOffer.get() : noAddress;
    // Nothing changed, so the row and the focus in it are left alone. Both offers are compared, as
    // either may be the one on show.
    if (offer == shown_ && address == shownAddress_ && (get_first_child() || (!offer && !address))) return;
    shown_ = offer;
    shownAddress_ = address;
    while (Gtk::Widget* child = get_first_child()) remove(*child);
    set_visible(offer.has_value() || address.has_value());
    if (address) return showAddress(*address);
    if (!offer) return;
    // The confirming step asks again about the same offer: it shows a warning symbol, drops the
    // username and the "Never" button, and titles its button "Save Anyway".
    bool confirming = offer->confirmingInsecure;
    auto* row = askingRow(confirming ? "exclamationmark.triangle" : "key", confirming ? "bad" : "ink2");
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    texts->set_valign(Gtk::Align::CENTER);
    auto* question = label(offer->question(), "question ink");
    clampLines(*question, 2);
    texts->append(*question);
    if (!confirming && !offer->isUpdate && !offer->username.empty()) {
        auto* name = label(offer->username, "detail ink3");
        // Shortening in the middle keeps both ends readable, such as the start of a name and its
        // mail domain.
        name->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
        texts->append(*name);
    }
    row->append(*texts);
    row->append(*spacer(8));
    auto answer = afterClick(&TabPasswords::answer);
    if (!confirming) {
        auto* never = textButton("Never for This Site", VeskButtonStyle::Kind::quiet);
        never->signal_clicked().connect([answer] { answer(TabPasswords::Choice::never); });
        row->append(*never);
    }
    // Confirming outranks updating: an update that needs confirmation reads "Save Anyway", not
    // "Update".
    endAskingRow(*row, confirming ? "Save Anyway" : offer->isUpdate ? "Update" : "Save", offer->question(), answer);
    append(*row);
}

// Wraps an answer method so that it runs from the main loop and not inside the click. Answering
// can change the offer, and the rebuild that follows removes the very button being clicked. The
// passwords object is read at the click, and the guard drops the call if setPasswords has since
// renewed `life_` for another tab.
std::function<void(TabPasswords::Choice)> PasswordSaveBar::afterClick(
    void (TabPasswords::*answer)(TabPasswords::Choice)) {
    return [this, answer](TabPasswords::Choice choice) {
        main_loop::post(life_.guard([passwords = passwords_, answer, choice] { (passwords->*answer)(choice); }));
    };
}

void PasswordSaveBar::showAddress(const AddressOffer& offer) {
    auto* row = askingRow("person.crop.circle", "ink2");
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    texts->set_valign(Gtk::Align::CENTER);
    const std::string question = "Save this address for filling forms?";
    texts->append(*label(question, "question ink"));
    std::string detail = offer.address.title();
    // The separator is added only with a summary, so an address without one shows its bare title.
    if (std::string summary = offer.address.summary(); !summary.empty()) detail += " · " + summary;
    auto* name = label(detail, "detail ink3");
    name->set_ellipsize(Pango::EllipsizeMode::END);
    texts->append(*name);
    row->append(*texts);
    row->append(*spacer(8));
    endAskingRow(*row, "Save", question, afterClick(&TabPasswords::answerAddress));
    append(*row);
}

// Returns whether there was a request to refuse, which lets the key handlers pass on an Escape
// that did nothing.
bool PermissionPromptBar::dismiss() {
    if (!shownID_) return false;
    // Escape refuses this once, even with the box ticked; the deny button does pass the tick on.
    remember_ = false;
    answer(false);
    return true;
}

void PermissionPromptBar::answer(bool allow) {
    if (!shownID_) return;
    // Copied before responding: the response can change the queue, and the rebuild it sets off
    // overwrites `shownID_`.
    std::string id = *shownID_;
    bool remember = remember_;
    remember_ = false;
    prompts_.respond(id, allow, remember);
}

// Notices.

NoticeBar::NoticeBar(const TabNotice& notice, std::function<void()> perform, std::function<void()> dismiss)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 10) {
    // Holds no state of its own: both callbacks move into the buttons, and CardBars replaces the
    // whole bar when the notice changes.
    barLook(*this, 36);
    set_name("notice-bar");
    auto* info = symbolImage("info.circle", 13);
    info->add_css_class("ink3");
    append(*info);
    auto* message = label(notice.message, "notice ink");
    clampLines(*message, 2);
    message->set_valign(Gtk::Align::CENTER);
    // The margins keep a message of two lines off the edges once it outgrows the minimum height of
    // 36.
    message->set_margin_top(6);
    message->set_margin_bottom(6);
    append(*message);
    append(*spacer(8));
    // A notice without an action title leaves `perform` unconnected and offers only the dismiss
    // button.
    if (auto title = notice.actionTitle()) {
        auto* action = textButton(*title, VeskButtonStyle::Kind::secondary);
        action->signal_clicked().connect(std::move(perform));
        append(*action);
    }
    auto* close = vesk_controls::iconButton("xmark", "Dismiss", std::nullopt, 24, 10);
    close->set_focus_on_click(false);
    close->set_valign(Gtk::Align::CENTER);
    close->signal_clicked().connect(std::move(dismiss));
    append(*close);
}

// Find.

FindBar::FindBar(const std::shared_ptr<BrowserModel>& browser) : Gtk::Box(Gtk::Orientation::HORIZONTAL, 8), browser_(browser) {
    barLook(*this, 40, "find");
    set_name("find-bar");
    field_.add_css_class("vesk-find-field");
    field_.set_size_request(260, 28);
    field_.set_hexpand(false);
    field_.set_valign(Gtk::Align::CENTER);
    field_.append(*symbolImage("magnifyingglass", 12));
    text_.set_placeholder_text("Find in page");
    text_.set_hexpand(true);
    accessibility::label(text_, "Find in page");
    field_.append(text_);
    append(field_);
    status_.add_css_class("status");
    status_.add_css_class("ink3");
    status_.set_xalign(0);
    // The minimum width keeps the buttons that follow from shifting while short status texts
    // change.
    status_.set_size_request(70, -1);
    append(status_);
    auto* previous = vesk_controls::iconButton("chevron.up", "Previous match", "Shift+Ctrl+G", 24, 12);
    auto* next = vesk_controls::iconButton("chevron.down", "Next match", "Ctrl+G", 24, 12);
    for (auto* button : {previous, next}) {
        button->set_focus_on_click(false);
        button->set_valign(Gtk::Align::CENTER);
        append(*button);
    }
    for (auto* option : {&matchCase_, &wholeWords_}) {
        option->set_focus_on_click(false);
        option->set_valign(Gtk::Align::CENTER);
        option->add_css_class("vesk-find-option");
        append(*option);
        option->signal_toggled().connect([this, model = browser_] {
            auto live = model.lock();
            // Only a user's toggle is written back; showOptions sets the flag while it copies the
            // browser's values into the buttons.
            if (live && !showingOptions_) live->setFindOptions({matchCase_.get_active(), wholeWords_.get_active()});
        });
    }
    append(*spacer(0));
    auto* done = textButton("Done", VeskButtonStyle::Kind::quiet);
    append(*done);

    // Handlers lock the weak pointer on each use, so the bar does not keep the browser alive and
    // does nothing once it is gone.
    auto model = [this] { return browser_.lock(); };
    text_.signal_changed().connect([this, model] {
        if (auto live = model()) live->find(text_.get_text());
        updateStatus();
    });
    // Return in the field acts like the next button. This is the plain C signal, so the bar
    // travels as the data pointer.
    g_signal_connect(text_.gobj(), "activate", G_CALLBACK(+[](GtkText* field, gpointer data) {
                         auto* bar = static_cast<FindBar*>(data);
                         if (auto live = bar->browser_.lock()) live->findNext(gtk_editable_get_text(GTK_EDITABLE(field)), false);
                     }),
                     this);
    // The last argument is the direction: true goes to the previous match, false to the next.
    previous->signal_clicked().connect([this, model] {
        if (auto live = model()) live->findNext(text_.get_text(), true);
    });
    next->signal_clicked().connect([this, model] {
        if (auto live = model()) live->findNext(text_.get_text(), false);
    });
    done->signal_clicked().connect([model] {
        if (auto live = model()) live->hideFindBar();
    });
    vesk_controls::onEscape(
        *this,
        [model] {
            // Caught in the capture phase, so Escape closes the bar before the text field can use
            // the key.
            if (auto live = model()) live->hideFindBar();
        },
        Gtk::PropagationPhase::CAPTURE);

    observations_ += browser->findStatus.observe([this] { updateStatus(); });
    observations_ += browser->findFocus.observe([this] { focusField(true); });
    observations_ += browser->findOptions.observe([this] { showOptions(); });
    showOptions();
    // A new bar takes up the browser's last query. Setting the text emits `changed`, so the
    // handler connected above searches for it at once; this has to stay below that connection.
    if (text_.get_text().empty() && !browser->findQuery().empty()) text_.set_text(browser->findQuery());
    updateStatus();
    // On opening, the text is not selected; a later request for focus selects it all, so that
    // typing replaces it.
    focusField(false);
}

FindBar::~FindBar() {
    // Keeps a focus request still in the queue from reaching a destroyed bar.
    life_.end();
    observations_.cut();
}

void FindBar::showOptions() {
    auto browser = browser_.lock();
    if (!browser) return;
    // Each set_active can emit `toggled`. Without the flag, going from both off to both on would
    // send the browser "match case on, whole words off" after the first call and overwrite its
    // second option.
    showingOptions_ = true;
    matchCase_.set_active(browser->findOptions.get().matchCase);
    wholeWords_.set_active(browser->findOptions.get().wholeWords);
    showingOptions_ = false;
}

void FindBar::updateStatus() {
    auto browser = browser_.lock();
    status_.set_text(browser ? card_rules::findStatusText(browser->findStatus.get(), text_.get_text()) : "");
}

void FindBar::focusField(bool selectAll) {
    // Once the bar is in its window.
    main_loop::soon(life_, [this, selectAll] {
        text_.grab_focus();
        if (selectAll) text_.select_region(0, -1);
    });
}

// The bars' column.

CardBars::CardBars(std::shared_ptr<BrowserModel> browser, CardTakeOver& takeOver)
    : Gtk::Box(Gtk::Orientation::VERTICAL), browser_(std::move(browser)), takeOver_(takeOver) {
    set_name("card-bars");
    // The slots stay in place for good, so their order here is the order on screen, whichever
    // strip appears first.
    for (auto* slot : {&agentSlot_, &siteSlot_, &noticeSlot_, &findSlot_}) append(*slot);
    observations_ += browser_->showFind.observe([this] { updateFind(); });
    observations_ += takeOver_.yoursNow.observe([this] { followYoursNow(); });
    // The banner's names carry a resolved colour.
    observations_ += DesignSystem::shared().changed().connect([this] { rebuildAgent(); });
}

CardBars::~CardBars() {
    observations_.cut();
    tabObservations_.cut();
    // The bar outlives the tab it observes: it goes with the box's children.
    if (passwordSave_) passwordSave_->setPasswords(nullptr);
}

void CardBars::show(const TabPointer& tab) {
    if (tab == tab_) return;
    // Cut before `tab_` changes, because the handlers read `tab_` and must not run for the old
    // tab's news.
    tabObservations_.cut();
    tab_ = tab;
    if (tab_) {
        tabObservations_ += tab_->notice.observe([this] { rebuildNotice(); });
        tabObservations_ += tab_->agentTaskEnded.observe([this] { rebuildAgent(); });
        tabObservations_ += tab_->agentTab.observe([this] { rebuildAgent(); });
    }
    // Without a tab the column is hidden, and the calls below still run to empty the slots and
    // detach the site strips.
    set_visible(tab_ != nullptr);
    rebuildAgent();
    followSite();
    rebuildNotice();
    updateFind();
}

void CardBars::followYoursNow() {
    // The banner on show no longer applies to this tab, so it fades first and the slot is rebuilt
    // when the fade ends. Otherwise there is nothing to fade and the rebuild happens at once.
    if (yoursNow_ && tab_ && takeOver_.yoursNow.get() != tab_->id()) {
        yoursNow_->fadeOut([this] { rebuildAgent(); });
        return;
    }
    rebuildAgent();
}

void CardBars::rebuildAgent() {
    while (Gtk::Widget* child = agentSlot_.get_first_child()) agentSlot_.remove(*child);
    // The managed banner went with its removal from the slot. The pointer has to be cleared too,
    // or followYoursNow would use it afterwards.
    yoursNow_ = nullptr;
    if (!tab_) return;
    // An agent's ownership outranks "yours now", so the two banners are not shown together.
    if (tab_->agentOwner) {
        // The click handler holds the tab weakly: the banner does not prolong its life, and a
        // click after it is gone does nothing.
        std::weak_ptr<BrowserTab> weak = tab_;
        agentSlot_.append(*Gtk::make_managed<AgentBanner>(tab_, [this, weak] {
            if (auto agentTab = weak.lock()) takeOver_.takeOver(*browser_, agentTab);
        }));
    } else if (takeOver_.yoursNow.get() == tab_->id()) {
        yoursNow_ = Gtk::make_managed<YoursNowBanner>();
        agentSlot_.append(*yoursNow_);
    }
}

void CardBars::followSite() {
    // Agents' tabs never ask.
    const bool asks = tab_ && !tab_->agentOwner;
    // The strips are made for the first tab that can ask. Until then nothing exists that would
    // need detaching.
    if (!asks && !prompt_) return;
    if (!prompt_) {
        prompt_ = Gtk::make_managed<PermissionPromptBar>(browser_->permissionPrompts());
        passwordSave_ = Gtk::make_managed<PasswordSaveBar>();
        siteSlot_.append(*prompt_);
        siteSlot_.append(*passwordSave_);
    }
    // For an agent's tab, or none, both strips are kept but pointed at nothing.
    prompt_->setTab(asks ? std::optional(tab_->id()) : std::nullopt);
    passwordSave_->setPasswords(asks ? &tab_->passwords() : nullptr);
}

// Lets a handler outside the prompt refuse the visible request. True means that the key was used;
// the tests run left to right, so dismiss is reached only with a visible bar.
bool CardBars::answerEscape(guint key, Gdk::ModifierType state) {
    return isPlainEscape(key, state) && prompt_ && prompt_->get_visible() && prompt_->dismiss();
}

void CardBars::rebuildNotice() {
    while (Gtk::Widget* child = noticeSlot_.get_first_child()) noticeSlot_.remove(*child);
    // The slot has been emptied by now, so a cleared notice or a missing tab leaves it empty.
    if (!tab_ || !tab_->notice.get()) return;
    std::weak_ptr<BrowserTab> weak = tab_;
    noticeSlot_.append(*Gtk::make_managed<NoticeBar>(
        *tab_->notice.get(),
        [weak] {
            if (auto tab = weak.lock()) tab->performNoticeAction();
        },
        [weak] {
            if (auto tab = weak.lock()) tab->clearNotice();
        }));
}

void CardBars::updateFind() {
    bool wanted = tab_ && browser_->showFind.get();
    // `find_` doubles as the record of whether the bar is shown. If it already matches, as after a
    // change of tab with the search open, the bar and its typed text stay.
    if (wanted == (find_ != nullptr)) return;
    if (find_) {
        // Removal from the slot destroys the managed bar, so the pointer is cleared right after
        // it.
        findSlot_.remove(*find_);
        find_ = nullptr;
        return;
    }
    find_ = Gtk::make_managed<FindBar>(browser_);
    findSlot_.append(*find_);
}

}  // namespace vesk
