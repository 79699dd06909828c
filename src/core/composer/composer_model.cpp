/*
 * Keeps the composer's text, chips, destination and place on screen in step with the window, and
 * passes attachments, reading, routing, sending and holding to the parts built in the constructor.
 * When the tab, its address or the surface changes, the draft is saved under the old key, the key
 * moves, and the new key's draft is loaded. The setters publish a value and then start its
 * follow-up work, unless resetting_ is set; methods that change several fields as one step set it
 * and start what is needed themselves. Window and router changes are handled in a later turn of
 * the main loop, behind a guard tied to the model's life.
 */
#include "core/composer/composer_model.h"

#include <utility>

#include <glib.h>

#include "core/base/main_loop.h"
#include "core/composer/composer_request.h"
#include "core/text/split.h"
#include "core/text/unicode.h"
#include "core/toasts/announcement.h"

namespace vesk {
namespace {

bool blank(const std::string& text) { return unicode::trimmed(text).empty(); }

}  // namespace

// The parts are handed this model, its fields and one another. C++ initializes members in the
// order the class declares them, whatever the order of this list, so moving a declaration changes
// what a part finds ready in its constructor.
ComposerModel::ComposerModel(ComposerWorkspace workspace, Preferences& preferences, Clock now)
    : access_(*this, {workspace.access, preferences, workspace.anywhere}),
      attachments_(*this),
      held_(*this,
            {workspace.router, workspace.projectLibrary, workspace.anywhere, workspace.inputFilter,
             workspace.draftsDirectory.parent_path() / "Held", workspace.error},
            now_),
      reading_(*this, {workspace.history, workspace.embeddings, workspace.inputFilter}, readingHistory, now_),
      preview_(workspace.router),
      send_(*this,
            {text, destination, chips, candidates, presentation, isOffline, waitingForRoute, opensThread, pickerOpen,
             focusRequest, preview_, route_, drafts_, flight, timing, tray, reduceMotion, now_},
            {workspace.router, workspace.hub, workspace.actions, workspace.inputFilter,
             workspace.allowWebsiteInteraction, workspace.targetThreadID, workspace.error, access_, held_}),
      pointing_(
          *this,
          {presentation, chips, lastSend, pickerOpen, openElementID, focusRequest, attachments_, drafts_, route_,
           browser_, devServers, now_},
          {workspace.inputFilter, workspace.draftsDirectory, workspace.composerOverlay.isPointing, workspace.hub}),
      routing_(*this,
               {text, destination, chips, candidates, presentation, isOffline, opensThread, pickerOpen, focusRequest,
                preview_, route_, send_, held_, access_, timing},
               {workspace.router, workspace.actions, workspace.targetThreadID, workspace.projectsScreen.routePreview}),
      workspace_(workspace),
      now_(std::move(now)) {
    makeNetwork = [this] { return NetworkSource::system(workspace_.runtime.modelEndpoints()); };
    ProjectRouter& router = workspace_.router;
    observations_ += router.state.observe([this] {
        // The state is taken when it changes and carried along, so routerChanged gets the state
        // that was announced even if the router has moved on by the time the posted work runs.
        auto state = workspace_.router.state.get();
        main_loop::post(life_.guard([this, state] {
            announceChange();
            routing_.routerChanged(state);
            routing_.publishMapRoute();
        }));
    });
    observations_ += workspace_.access.observe([this] { announceChange(); });
    observations_ += workspace_.provider.observe([this] { announceChange(); });
    observations_ += workspace_.targetThreadID.observe([this] {
        access_.followThread();
        announceChange();
    });
    observations_ += workspace_.runtime.providers.observe([this] { announceChange(); });
    observations_ += changed.connect([this] { main_loop::post(life_.guard([this] { routing_.publishMapRoute(); })); });
    // A project asked for from outside becomes the destination. The focus request is a counter, so
    // asking twice in a row is still a change its observers can see.
    observations_ += workspace_.targetProjectID.observe([this] {
        const auto& id = workspace_.targetProjectID.get();
        if (!id) return;
        setDestination(Destination::project(*id));
        focusRequest.set(focusRequest.get() + 1);
    });
    for (auto* field : {&text.changed(), &pickerOpen.changed(), &waitingForRoute.changed(), &presentation.changed(),
                        &isOffline.changed(), &isFocused.changed()}) {
        observations_ += field->connect([this] { announceChange(); });
    }
    observations_ += destination.observe([this] {
        // Offline is judged for the current provider, so it is worked out again here and when the
        // workspace's provider changes.
        updateOffline();
        announceChange();
    });
    observations_ += workspace_.provider.observe([this] { updateOffline(); });
    observations_ += chips.observe([this] { announceChange(); });
    observations_ += candidates.observe([this] { announceChange(); });
}

ComposerModel::~ComposerModel() {
    // The life ends first, so work already posted behind its guard does not run on a model that is
    // being taken apart.
    life_.end();
    held_.shutdown();
    observations_.cut();
    browserObservations_.cut();
}

// Setters.

void ComposerModel::setText(const std::string& value) {
    // Writing the same value back does nothing, so a field that echoes its text starts no new
    // reading or preview.
    if (value == text.get()) return;
    text.set(value);
    // Sent or cleared: a held task reopened here is no longer held.
    if (value.empty()) held_.draftCleared();
    if (!resetting_) textChanged();
}

void ComposerModel::setDestination(const Destination& value) {
    if (value == destination.get()) return;
    destination.set(value);
    if (!resetting_) routing_.destinationChanged();
}

void ComposerModel::setChips(std::vector<ComposerChip> value) {
    if (value == chips.get()) return;
    // Routing cares about the page key, not the whole list: attaching a link or a file leaves the
    // key as it was and starts no new preview, while attaching the page changes it.
    std::string before = composer_chips::pageKey(chips.get());
    chips.set(std::move(value));
    if (!resetting_ && composer_chips::pageKey(chips.get()) != before) pageAttachmentsChanged();
}

// The window.

void ComposerModel::setHosted(Presentation hosted, bool present) {
    // Floating needs no host and is not recorded. The second test drops calls that would change
    // nothing.
    if (hosted == Presentation::floating || hosted_.contains(hosted) == present) return;
    present ? (void)hosted_.insert(hosted) : (void)hosted_.erase(hosted);
    // The place that showed the composer has gone, so it falls back to floating and gives up focus
    // before the window is looked at again.
    if (!present && presentation.get() == hosted) {
        presentation.set(Presentation::floating);
        isFocused.set(false);
    }
    if (auto window = browser_.lock()) synchronizePresentation(window);
}

bool ComposerModel::hasStartPage(const BrowserModel& browser) {
    if (browser.mode() == BrowsingMode::private_ || browser.surface.get() != BrowserSurface::browse) return false;
    TabPointer active = browser.active();
    return active && active->isEmptyStartTab();
}

// Binds the model to one window at a time. Private windows are refused, and a repeated call for
// the same window just updates the toasts, so its observers are not connected twice.
void ComposerModel::attach(const std::shared_ptr<BrowserModel>& window, ToastCenter* toasts) {
    if (!window || window->mode() == BrowsingMode::private_) return;
    if (toasts) held_.setToasts(toasts);
    if (browser_.lock() == window) return;
    // Runs while browser_ still names the old window, so the draft is saved before the new window
    // brings its own key.
    if (browser_.lock()) dismiss(false);
    browser_ = window;
    browserObservations_.cut();
    std::weak_ptr<BrowserModel> weak = window;
    browserObservations_ += window->selected.observe([this, weak] {
        main_loop::post(life_.guard([this, weak] {
            auto live = weak.lock();
            // The work was posted, so by now the window may be closed or another one attached; its
            // tabs must not steer the composer then.
            if (!live || live != browser_.lock()) return;
            if (workspace_.composerOverlay.isPresented.get()) dismiss(false);
            synchronizePresentation(live);
        }));
    });
    browserObservations_ += window->surface.observe([this, weak] {
        main_loop::post(life_.guard([this, weak] {
            auto live = weak.lock();
            if (live && live == browser_.lock()) synchronizePresentation(live);
        }));
    });
    synchronizePresentation(window);
    held_.watchNetwork(makeNetwork);
    held_.restore();
}

void ComposerModel::synchronizePresentation(const std::shared_ptr<BrowserModel>& window) {
    if (!window || window != browser_.lock() || window->mode() == BrowsingMode::private_) return;
    BrowserSurface surface = window->surface.get();
    Presentation target = hostedOr(surface == BrowserSurface::projects ? Presentation::docked
                                   : hasStartPage(*window)             ? Presentation::startPage
                                                                       : Presentation::floating);
    TabPointer active = surface == BrowserSurface::browse ? window->active() : nullptr;
    std::string key = draftKey(surface, active.get());
    // A floating note opened over a start page may stay there. Without this the next
    // synchronization would dismiss it, as the page by itself calls for the start field.
    bool keepOpen = target == Presentation::startPage && presentation.get() == Presentation::floating &&
                    workspace_.composerOverlay.isPresented.get();
    if (!(key == drafts_.currentKey() && (target == presentation.get() || keepOpen))) {
        // The key still names the tab being left, so dismiss and saveDraft file the text there.
        // Moving the key earlier would store it under the tab being entered.
        dismiss(false);
        if (key != drafts_.currentKey()) {
            saveDraft();
            drafts_.setCurrentKey(key);
            restoreDraft(false);
            attachments_.refresh();
        }
        presentation.set(target);
        isFocused.set(false);
    }
    // Just the active tab's address is watched, and the old watch is cut before a new one is made.
    // The address is part of the draft key, so navigating has to lead back here.
    activeURLObservation_.cut();
    if (TabPointer tab = window->active()) {
        std::weak_ptr<BrowserModel> weak = window;
        activeURLObservation_ += tab->url.observe([this, weak] {
            main_loop::post(life_.guard([this, weak] {
                auto live = weak.lock();
                if (live && live == browser_.lock()) synchronizePresentation(live);
            }));
        });
    }
}

// Opens the composer for a reason given by origin. The key and its draft come first, then what the
// origin adds, then the place on screen, and last the focus; the origin's text or page would be
// overwritten if the draft were restored after it.
void ComposerModel::summon(const Origin& origin, std::optional<BrowserSurface> surface) {
    auto window = browser_.lock();
    BrowserSurface shown = surface ? *surface : window ? window->surface.get() : BrowserSurface::browse;
    // Focus is remembered just when the composer does not have it yet, else closing would hand the
    // focus back to the composer itself.
    if (!workspace_.composerOverlay.isPresented.get() && !isFocused.get()) focusKeeper->remember();
    TabPointer active = window && shown == BrowserSurface::browse ? window->active() : nullptr;
    std::string key = draftKey(shown, active.get());
    bool showing =
        presentation.get() != Presentation::floating || workspace_.composerOverlay.isPresented.get() || isFocused.get();
    // If the composer already shows this key, its live text is newer than the stored draft and is
    // left alone.
    if (!(key == drafts_.currentKey() && showing)) {
        if (key != drafts_.currentKey()) saveDraft();
        drafts_.setCurrentKey(key);
        restoreDraft(origin.kind == OriginKind::resend);
    }
    attachments_.refresh();
    attachments_.watchPage();
    switch (origin.kind) {
    case OriginKind::typed:
        drafts_.setStartTab(std::nullopt);  // the text is the one typed now, for whichever start tab shows
        setText(origin.text);
        break;
    case OriginKind::resend:
        send_.awaitChoice();
        // The text and destination are put back without starting a new preview, so the router's
        // state, which restoreDraft left alone for a resend, is still there for the user's choice.
        resetting_ = true;
        setText(origin.text);
        setDestination(Destination::automatic());
        resetting_ = false;
        preview_.keepPageOf(chips.get());
        break;
    case OriginKind::askAboutPage:
        setDestination(Destination::page());
        attach(ComposerChip::Kind{ComposerChip::Page{}});
        break;
    case OriginKind::droppedTab:
        attach(ComposerChip::Kind{ComposerChip::Page{}});
        break;
    case OriginKind::command:
    case OriginKind::tabGroup:
        break;
    }
    Presentation target = Presentation::floating;
    // The start field takes the composer just for typed text or the command; a resend, a dropped
    // tab or a question about the page floats even over a start page.
    if (shown == BrowserSurface::projects) {
        target = Presentation::docked;
    } else if (shown == BrowserSurface::browse && window && hasStartPage(*window) &&
               (origin.kind == OriginKind::typed || origin.kind == OriginKind::command)) {
        target = Presentation::startPage;
    }
    target = hostedOr(target);
    presentation.set(target);
    workspace_.composerOverlay.isPresented.set(target == Presentation::floating);
    shouldFocusStartPageOnMount.set(target == Presentation::startPage);
    focusRequest.set(focusRequest.get() + 1);
    attachments_.probeSelection();
    devServers->poll();
    // Reading needs at least three words: "fix login" is too short, "fix login bug" is searched at
    // once.
    if (words(text.get()) > 2) scheduleReading(true);
    if (auto found = problem(); found && (found->kind == Problem::Kind::agentMissing ||
                                          found->kind == Problem::Kind::agentNotReady ||
                                          found->kind == Problem::Kind::noAgents)) {
        workspace_.actions.checkAgentsAgain(now_());
    }
}

void ComposerModel::saveDraft() {
    drafts_.save(Draft{text.get(), destination.get(), chips.get(), now_()});
    // Runs after the save, when the kept drafts are up to date.
    pointing_.sweepPictures();
}

// Loads the current key's draft, or an empty composer if there is none or it is stale. Timers and
// waiting sends of the former draft stop first, the fields change with resetting_ set, and one
// preview and one reading are scheduled at the end from the finished state.
void ComposerModel::restoreDraft(bool keepsRouter) {
    send_.dropChoice();
    preview_.stopTimer();
    send_.stopWaiting();
    resetting_ = true;
    attachments_.forgetDeclined();
    access_.reset();
    reading_.forgetRemoved();
    reading_.cancelSchedule();
    if (auto draft = drafts_.current(now_())) {
        setText(draft->text);
        setChips(draft->chips);
        setDestination(draft->destination);
    } else {
        setText("");
        setChips({});
        setDestination(Destination::automatic());
    }
    if (!keepsRouter) {
        // A pending route survives if it is held and still fits the text. The test compares with
        // the restored text, so it has to follow the setters above.
        const auto& pending = workspace_.router.pending();
        if (!pending || !pending->holds || !previewMatchesText()) {
            routing_.cancelPreview();
            routing_.abandonPendingChoice();
        }
    }
    resetting_ = false;
    access_.keepToConsent();
    reading_.resume();
    routing_.schedulePreview(false);
    scheduleReading(false);
}

// Closes the composer but leaves its text, chips and destination in place; they are saved as the
// current key's draft. With restoreFocus the focus goes back where it was, without it the
// remembered place is forgotten, as when the user has moved to another tab.
void ComposerModel::dismiss(bool restoreFocus) {
    send_.dropChoice();
    shouldFocusStartPageOnMount.set(false);
    pointing_.cancel();
    openElementID.set(std::nullopt);
    pickerOpen.set(false);
    attachments_.stopProbe();
    reading_.cancelSchedule();
    saveDraft();
    preview_.stopTimer();
    send_.stopWaiting();
    // Just a route waiting for the user's confirmation is withdrawn; with the composer closed
    // there is nowhere to give it.
    if (auto routed = std::get_if<ProjectRouter::Routed>(&workspace_.router.state.get());
        routed && routed->needsConfirmation) {
        workspace_.router.withdrawConfirmation();
    }
    routing_.abandonPendingChoice();
    if (workspace_.composerOverlay.isPresented.get()) workspace_.composerOverlay.isPresented.set(false);
    // Comes after the overlay is marked closed, because it acts just when the overlay is not
    // presented.
    settleOverStartPage();
    if (restoreFocus) {
        returnFocus(false);
    } else {
        focusKeeper->forget();
        isFocused.set(false);
    }
}

// A floating composer that has closed over an empty start page becomes that page's field, provided
// the field is on screen.
void ComposerModel::settleOverStartPage() {
    auto window = browser_.lock();
    if (presentation.get() == Presentation::floating && !workspace_.composerOverlay.isPresented.get() && window &&
        hasStartPage(*window) && isHosted(Presentation::startPage)) {
        presentation.set(Presentation::startPage);
    }
}

// Each press undoes one layer: the picker, then an opened element, then a route awaiting
// confirmation, then the floating note. A docked or start page composer stays visible, so there
// the last press saves the draft and gives up the focus.
void ComposerModel::escape() {
    if (pickerOpen.get()) {
        pickerOpen.set(false);
        focusRequest.set(focusRequest.get() + 1);
        return;
    }
    if (openElementID.get()) {
        openElementID.set(std::nullopt);
        focusRequest.set(focusRequest.get() + 1);
        return;
    }
    if (auto routed = std::get_if<ProjectRouter::Routed>(&workspace_.router.state.get());
        routed && routed->needsConfirmation) {
        workspace_.router.withdrawConfirmation();
        return;
    }
    if (presentation.get() == Presentation::floating) {
        dismiss(true);
        return;
    }
    shouldFocusStartPageOnMount.set(false);
    saveDraft();
    isFocused.set(false);
    returnFocus(true);
}

void ComposerModel::focusChanged(bool focused) {
    // The wish to focus on mount is spent once focus arrives, so it is cleared even if isFocused
    // was already true.
    if (focused) shouldFocusStartPageOnMount.set(false);
    if (isFocused.get() == focused) return;
    isFocused.set(focused);
    if (focused) workspace_.actions.prepareRouting();
}

void ComposerModel::returnFocus(bool resigning) { focusKeeper->restore(resigning); }

// Moves the start text out to the caller: the composer is emptied and the kept copy forgotten, so
// the text lives in one place. Nothing is taken if another tab's empty start page still owns it.
// Blank text is cleared as well but returned as none.
std::optional<std::string> ComposerModel::takeStartDraft(const std::optional<std::string>& tabID) {
    if (presentation.get() != Presentation::startPage || drafts_.currentKey() != ComposerDrafts::kStart)
        return std::nullopt;
    if (drafts_.startHeldElsewhere(tabID, browser_.lock().get())) return std::nullopt;
    std::string kept = text.get();
    resetting_ = true;
    setText("");
    setDestination(Destination::automatic());
    setChips({});
    resetting_ = false;
    drafts_.forgetStart();
    if (std::string(unicode::trimmed(kept)).empty()) return std::nullopt;
    return kept;
}

// With the start page showing, the text goes into the live fields and is stored at the next
// saveDraft; otherwise it goes straight to the kept drafts. If tab A's empty start page holds
// "plan trip" and tab B reports a blank field, the call does nothing and A keeps its text.
void ComposerModel::keepStartDraft(const std::string& value, const std::optional<std::string>& tabID) {
    bool blank = std::string(unicode::trimmed(value)).empty();
    if (blank && drafts_.startHeldElsewhere(tabID, browser_.lock().get())) return;  // another tab's text stays
    drafts_.setStartTab(blank ? std::nullopt : tabID);
    if (presentation.get() == Presentation::startPage && drafts_.currentKey() == ComposerDrafts::kStart) {
        resetting_ = true;
        setText(blank ? "" : value);
        setDestination(Destination::automatic());
        setChips({});
        resetting_ = false;
        return;
    }
    drafts_.keepStart(value, now_());
}

std::size_t ComposerModel::words(const std::string& value) { return text::words(value).size(); }

// Chips.

void ComposerModel::attach(const ComposerChip::Kind& kind) {
    // The reading offer is not attached like other chips; the reading part fills it.
    if (std::holds_alternative<ReadingOffer>(kind)) {
        reading_.fill();
        return;
    }
    if (attachments_.attach(kind) && std::holds_alternative<ComposerChip::Page>(kind)) scheduleReading(false);
}

// What removal means depends on the chip. Page, console and reading chips stay in the list as
// offers that can be attached again; the others are erased. The list is searched by id, so a chip
// that has changed since the caller saw it is still found, and one already gone is ignored.
void ComposerModel::remove(const ComposerChip& chip) {
    auto list = chips.get();
    std::string id = chip.id();
    auto found = std::find_if(list.begin(), list.end(), [&](const ComposerChip& each) { return each.id() == id; });
    if (found == list.end()) return;
    if (auto offer = found->as<ReadingOffer>()) {
        reading_.drop();
        ReadingOffer reset = *offer;
        reset.block.reset();
        *found = ComposerChip::reading(reset, false);
        setChips(list);
        return;
    }
    if (auto element = found->as<PointedElement>()) {
        if (openElementID.get() == element->id) openElementID.set(std::nullopt);
        // The element's stored files are kept while the last send still has it among its chips,
        // since reopening that send brings the chip back.
        bool heldBySend = false;
        if (lastSend.get()) {
            for (const auto& each : lastSend.get()->draft.chips) heldBySend = heldBySend || each.id() == id;
        }
        if (!heldBySend) pointed_element_drafts::remove(workspace_.draftsDirectory, element->id);
    }
    bool isPage = found->is<ComposerChip::Page>();
    if (isPage || found->is<ComposerChip::Console>()) {
        found->attached = false;
    } else {
        list.erase(found);
    }
    setChips(list);
    if (isPage) {
        attachments_.declinePage();
        // A task about the page makes no sense without the page, so the destination returns to
        // automatic.
        if (destination.get().kind == Destination::Kind::page) setDestination(Destination::automatic());
        scheduleReading(false);
    }
}

void ComposerModel::receiveDrop(const std::vector<std::string>& links, const std::optional<std::string>& droppedText) {
    // Summoning comes first because it may load another draft, which would replace chips added
    // before it. Links win over text when a drop has both.
    summon(Origin::command());
    if (!links.empty()) {
        attachments_.attachLinks(links, {});
        return;
    }
    if (!droppedText) return;
    std::string trimmed(unicode::trimmed(*droppedText));
    if (!trimmed.empty()) attachments_.attachText(trimmed);
}

void ComposerModel::scheduleReading(bool immediately) {
    // Stays empty for a docked composer or fewer than three words. It is still passed on below, so
    // the schedule made for an earlier text is replaced.
    std::optional<PageReading::Search> search;
    if (presentation.get() != Presentation::docked && words(text.get()) > 2) {
        TabPointer front = page();
        const auto& list = chips.get();
        bool pageAttached = std::any_of(list.begin(), list.end(), [](const ComposerChip& chip) {
            return chip.is<ComposerChip::Page>() && chip.attached;
        });
        std::optional<std::string> pageURL = front ? std::optional(front->url.get()) : std::nullopt;
        // The second field is the page's address just when its chip is attached; the third is the
        // front tab's address either way.
        search = PageReading::Search{std::string(unicode::trimmed(text.get())), pageAttached ? pageURL : std::nullopt,
                                     pageURL};
    }
    // The delay is kept in seconds and cut to whole milliseconds, so 0.5 waits 500.
    reading_.schedule(std::chrono::milliseconds(immediately ? 0 : static_cast<int>(timing.routeDelay * 1000)), search);
}

// The page is attached before any preview is scheduled, so a text that speaks of the page is
// routed with it. A chosen thread or destination needs no routing, and a text cut down to two
// words cancels the preview it had.
void ComposerModel::textChanged() {
    if (attachments_.mentionAttachesPage(text.get())) attach(ComposerChip::Kind{ComposerChip::Page{}});
    scheduleReading(false);
    if (!workspace_.actions.targetThread() && destination.get().kind == Destination::Kind::automatic) {
        if (words(text.get()) > 2) {
            routing_.schedulePreview(false);
        } else {
            routing_.cancelPreview();
        }
    }
}

void ComposerModel::pageAttachmentsChanged() {
    if (workspace_.actions.targetThread() || destination.get().kind != Destination::Kind::automatic) return;
    // Chips alone do not start routing; they renew a preview that is held or already on its way.
    if (routerHoldsPreview() || preview_.isScheduled()) routing_.schedulePreview(false);
}

void ComposerModel::shutdown() {
    // Held work and observers go first, so stopping the parts below sets off no reactions here.
    held_.shutdown();
    observations_.cut();
    browserObservations_.cut();
    activeURLObservation_.cut();
    attachments_.stopWatching();
    send_.shutdown();
    preview_.stopTimer();
    reading_.cancelSchedule();
    reading_.drop();
    attachments_.stopProbe();
}

// The destination.

std::optional<std::string> ComposerModel::chosenProject() const {
    const Destination& chosen = destination.get();
    return chosen.kind == Destination::Kind::project ? std::optional(chosen.projectID) : std::nullopt;
}

std::optional<std::string> ComposerModel::shownProject() const {
    auto routed = std::get_if<ProjectRouter::Routed>(&workspace_.router.state.get());
    // The router's project is shown just while its result belongs to the present text; after an
    // edit it is hidden until a new preview fits.
    return routed && previewMatchesText() ? std::optional(routed->project.path) : std::nullopt;
}

void ComposerModel::setProvider(AgentProvider chosen) { workspace_.provider.set(chosen); }

// The access chosen for the former target is dropped before the new thread's is followed, and
// keepToConsent has the last word on the result. No thread means the next task starts a new one.
void ComposerModel::continueThread(const std::optional<AgentThread>& thread) {
    access_.forgetChoice();
    if (thread) {
        workspace_.targetThreadID.set(thread->id);
        workspace_.hub.selectedThreadID.set(thread->id);
        access_.followThread();
    } else {
        workspace_.targetThreadID.set(std::nullopt);
    }
    access_.keepToConsent();
    focusRequest.set(focusRequest.get() + 1);
}

// The send.

ProjectRouter::Request ComposerModel::sendRequest() {
    // Taken once and used for both the reading and its evidence, so a request without a reading
    // carries no evidence either.
    std::optional<SentReading> reading = reading_.sent();
    ComposerRequestInputs inputs{text.get(),
                                 destination.get(),
                                 chips.get(),
                                 provider(),
                                 access_.consented(),
                                 access_.editsAllowedIn(),
                                 workspace_.allowWebsiteInteraction.get(),
                                 page(),
                                 attachments_.attachedTabs(),
                                 browser_,
                                 devServers->routingFacts(),
                                 reading,
                                 reading ? reading_.evidence() : std::vector<std::string>{}};
    return composer_request::make(
        inputs, {workspace_.inputFilter, workspace_.projectLibrary.projects.get(), workspace_.draftsDirectory});
}

// Empties the composer once its content is on its way. It does not go through dismiss, which would
// save the text just sent as a draft; the stored draft is forgotten instead. With resetting_ set
// throughout, the emptied fields start no preview or reading.
void ComposerModel::clearAfterSend() {
    resetting_ = true;
    shouldFocusStartPageOnMount.set(false);
    attachments_.stopProbe();
    preview_.stopTimer();
    send_.stopWaiting();
    preview_.forgetSettled();
    candidates.set({});
    drafts_.forgetCurrent();
    attachments_.forgetDeclined();
    access_.reset();
    reading_.cancelSchedule();
    reading_.drop();
    reading_.forgetRemoved();
    setText("");
    setDestination(Destination::automatic());
    setChips({});
    attachments_.refresh();
    pickerOpen.set(false);
    if (workspace_.composerOverlay.isPresented.get()) workspace_.composerOverlay.isPresented.set(false);
    settleOverStartPage();
    returnFocus(false);
    resetting_ = false;
}

void ComposerModel::reopenNote(const SentTask& sent, const std::optional<std::string>& message) {
    // What the user has written since the send is saved under its own key before the key and
    // fields are replaced by the returning task.
    saveDraft();
    auto window = browser_.lock();
    // A task sent from a start page needs one to return to; if the window no longer shows any, a
    // new tab is opened before the key is set to the task's.
    if (sent.presentation == Presentation::startPage && window && !hasStartPage(*window)) window->newTab();
    drafts_.setCurrentKey(sent.key);
    resetting_ = true;
    setText(sent.draft.text);
    setChips(sent.draft.chips);
    setDestination(sent.draft.destination);
    resetting_ = false;
    Presentation shown = hostedOr(sent.presentation);
    presentation.set(shown);
    workspace_.composerOverlay.isPresented.set(shown == Presentation::floating);
    shouldFocusStartPageOnMount.set(shown == Presentation::startPage);
    focusRequest.set(focusRequest.get() + 1);
    if (message) workspace_.error.set(*message);
    // The setters ran with resetting_ set, so the preview is scheduled by hand, and at once,
    // because the text is already complete.
    if (destination.get().kind == Destination::Kind::automatic) routing_.schedulePreview(true);
}

// Sends a start page's text through the same path as the note. False means nothing was sent and
// the composer's text is empty again, so the caller still has to keep the text.
bool ComposerModel::sendFromStartPage(const std::string& value, const StartSendTarget& target, AgentProvider agent,
                                      std::optional<AgentAccess> access, const std::shared_ptr<BrowserModel>& window) {
    if (blank(value) || !window || window->mode() == BrowsingMode::private_ || !hasStartPage(*window)) return false;
    if (browser_.lock() != window) attach(window, nullptr);
    // Attaching can be refused, so the binding is checked again before the window is used.
    if (browser_.lock() != window) return false;
    if (workspace_.composerOverlay.isPresented.get()) dismiss(false);
    synchronizePresentation(window);
    // A thread still chosen from earlier would otherwise receive this task, and a route prepared
    // for another text must not be used for it.
    if (workspace_.targetThreadID.get()) workspace_.targetThreadID.set(std::nullopt);
    routing_.cancelPreview();
    routing_.abandonPendingChoice();
    resetting_ = true;
    setText(value);
    setChips({});
    // Without a project the task goes to the page, not to automatic, so a start page send does not
    // wait for the router.
    setDestination(target.project ? Destination::project(target.project->path) : Destination::page());
    resetting_ = false;
    if (target.project) {
        // The start page asks "Allow edits in …?" before it hands over edits.
        access_.setForStart(target.project->path, access);
    }
    // The agent is set before canSend, so the answer is about the agent the user picked here.
    if (workspace_.provider.get() != agent) workspace_.provider.set(agent);
    if (canSend()) {
        send(false);
        return true;
    }
    resetting_ = true;
    setText("");
    setDestination(Destination::automatic());
    resetting_ = false;
    return false;
}

void ComposerModel::announce(const std::string& message) {
    // Messages are spoken just while the composer has focus, so they do not interrupt work
    // elsewhere in the window.
    if (!isFocused.get()) return;
    announcement::post(message, announcement::kMedium);
}

// Held while offline.

void ComposerModel::updateOffline() { isOffline.set(agentOffline(provider())); }

void ComposerModel::reachChanged() {
    // Read before the update, so the change from offline to online can be told apart from staying
    // online; that change alone renews the automatic preview.
    bool wasOffline = isOffline.get();
    updateOffline();
    if (wasOffline && !isOffline.get() && destination.get().kind == Destination::Kind::automatic)
        routing_.schedulePreview(true);
}

}  // namespace vesk
