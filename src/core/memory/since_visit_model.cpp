/*
 * Drives a tab from page event to notice on the main loop and passes each use of the store to one
 * worker. An event starts a timer per tab; when it fires, the page is scanned, the scan is saved
 * as a version, and the comparison with the baseline ends as an entry in pages, keyed by tab id,
 * from which the address fact and the active flag are derived. Summaries take a second path from
 * that entry: new text read from the live page, the agent's call, the check of its answer, then a
 * cache. Since a tab may navigate or close between any two steps, callbacks hold tabs weakly or
 * compare the address again before they publish. Leaving a page undoes the per-tab state, and
 * ending the lifetime silences callbacks that arrive late.
 */
#include "core/memory/since_visit_model.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/agents/agent_run.h"
#include "core/files/private_files.h"
#include "core/memory/kept_passages.h"
#include "core/memory/since_summary.h"
#include "core/site/address.h"
#include "core/site/site_key.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

// An address that does not parse counts as not web, so mayRead refuses it along with every scheme
// other than http and https.
bool isWebAddress(const std::string& address) {
    auto parts = parseAddress(address);
    return parts && (parts->scheme == "http" || parts->scheme == "https");
}

// Compares without regard to case. The dot put before the rule keeps the match on a label
// boundary: the entry news.test covers news.test and m.news.test, but not oldnews.test.
bool coveredBy(const std::string& site, const std::vector<std::string>& entries) {
    std::string lowered = unicode::lowercased(site);
    return std::any_of(entries.begin(), entries.end(), [&](const std::string& entry) {
        std::string rule = unicode::lowercased(entry);
        return lowered == rule || lowered.ends_with("." + rule);
    });
}

// The page's host is the site key or one of its subdomains.
bool belongsTo(const std::string& address, const std::string& key) {
    auto parts = parseAddress(address);
    return parts && parts->host && !parts->host->empty() && coveredBy(*parts->host, {key});
}

}  // namespace

// The flag matters even with no call yet: while the page's text is still being read, it is what
// stops summarize from asking the agent. It is set before the call is cancelled, so a callback run
// from inside cancel already finds it.
void SinceVisitModel::cancelSummary(const std::shared_ptr<Summary>& summary) {
    if (!summary) return;
    summary->cancelled = true;
    if (summary->call) summary->call->cancel();
}

// When the detector flags an origin as sensitive, withhold takes back what this session gathered
// there. The session start is taken once here, because withhold passes it to the store as its time
// limit.
SinceVisitModel::SinceVisitModel(std::unique_ptr<PageFingerprints> store, ModelInputFilter& inputFilter, Calendar calendar,
                                 std::function<Date()> now)
    : worker_(std::move(store), "page fingerprints"), inputFilter_(inputFilter), calendar_(std::move(calendar)), now_(std::move(now)) {
    sessionStart_ = now_();
    availability = [] { return IntelligenceAvailability::ready; };
    observations_ +=
        inputFilter_.detector().flagged().connect(life_.guard([this](const SiteOrigin& origin) { withhold(origin); }));
}

// The lifetime ends first, so callbacks that still arrive find it over and leave the members
// alone. Selection connections are kept outside observations_ and need their own disconnect. The
// store's queue is flushed last, after nothing here can add to it.
SinceVisitModel::~SinceVisitModel() {
    life_.end();
    observations_.cut();
    for (auto& [id, connection] : selection_) connection.disconnect();
    for (auto& [id, summary] : summaries_) cancelSummary(summary);
    worker_.flush();
}

void SinceVisitModel::flush() { worker_.flush(); }

// The work runs on the store's worker, so it must capture values or shared results and never touch
// the model. The second function gets the error text, where an empty string means success, and is
// tied to the model's lifetime.
void SinceVisitModel::onStore(std::function<void(PageFingerprints&)> work, std::function<void(const std::string&)> done) {
    worker_.run(std::move(work), life_.watch(), std::move(done));
}

TabPointer SinceVisitModel::tabOf(const std::string& id) const {
    auto found = tabs_.find(id);
    return found == tabs_.end() ? nullptr : found->second.lock();
}

void SinceVisitModel::start(std::function<void()> done) {
    // loaded_ says that the load was begun, not that it ended. The waiter list tells the two
    // apart: while it exists a later caller is queued, and once it is reset the caller is answered
    // at once.
    if (loaded_) {
        if (done && startWaiters_) startWaiters_->push_back(std::move(done));
        else if (done) done();
        return;
    }
    loaded_ = true;
    // An empty list already means that the load is running; only an absent one means that it is
    // over.
    startWaiters_.emplace();
    // What the store's worker read, for the answer on the main loop.
    struct Dismissed {
        std::vector<std::string> sites;
        bool damaged = false;
        std::optional<std::filesystem::path> keptAs;
    };
    // Shared by both functions: the worker fills it, and the main loop reads it only after the
    // work has ended, so it needs no lock.
    auto dismissed = std::make_shared<Dismissed>();
    onStore(
        [dismissed](PageFingerprints& store) {
            store.removeStaleTemporaries();
            dismissed->sites = store.dismissedSites(&dismissed->damaged).value_or(std::vector<std::string>{});
            // Kept aside, never emptied: the next list is written beside it.
            if (dismissed->damaged) dismissed->keptAs = private_files::setAside(store.folder() / "dismissed.json");
        },
        [this, dismissed, done](const std::string& error) {
            if (dismissed->damaged) {
                std::string kept =
                    dismissed->keptAs ? " The file was kept as " + dismissed->keptAs->filename().string() + "." : "";
                storageError.set("Couldn’t read the sites without what’s new." + kept +
                                 (error.empty() ? std::string() : " " + error));
            }
            // Published before any tab is read, since mayRead consults this list and would
            // otherwise let a dismissed site be scanned.
            dismissedSites.set(dismissed->sites);
            // The loop runs over a copy of the map, so a change to tabs_ made by what is called
            // inside cannot invalidate it. A tab still loading is skipped because its finished
            // event starts a read, and one that already has a state needs none.
            for (const auto& [id, weak] : std::map(tabs_)) {
                auto tab = weak.lock();
                if (tab && pageOf && pageOf(*tab) && !tab->loading.get() && !pages.get().contains(id)) read(tab, {});
            }
            // The waiters are moved out and the list reset before any of them runs. One that calls
            // start again is then answered directly instead of growing the vector being walked.
            auto waiters = std::move(*startWaiters_);
            startWaiters_.reset();
            if (done) done();
            for (auto& waiter : waiters) waiter();
        });
}

// Attaching the same window twice has no effect, which keeps each page event from being handled
// twice. The first window attached becomes the current one until focus or detach chooses another.
void SinceVisitModel::attach(const std::shared_ptr<BrowserModel>& browser) {
    if (!browser || browser->mode() != BrowsingMode::normal) return;
    for (const auto& window : windows_) {
        if (window.lock() == browser) return;
    }
    std::erase_if(windows_, [](const auto& weak) { return weak.expired(); });
    windows_.push_back(browser);
    if (!browser_.lock()) browser_ = browser;
    observations_ += browser->pageEvents.connect(
        life_.guard([this](const TabPointer& tab, PageEvent event) { handle(event, tab); }));
    // Held weakly, because the observer lives in the window's own signal and a strong pointer
    // there would keep the window alive.
    std::weak_ptr<BrowserModel> window = browser;
    observations_ += browser->selected.observe(life_.guard([this, window] {
        auto current = browser_.lock();
        if (current == window.lock()) updateActive();
    }));
    // A closed tab is noticed only through this list: its id is then missing from every window.
    // The active flag is worked out again afterwards, from the cleaned state.
    observations_ += browser->tabs.observe(life_.guard([this] {
        forgetTabsOfNoWindow();
        updateActive();
    }));
    // Tabs opened later are tracked when their first page event reaches handle.
    for (const auto& tab : browser->tabs.get()) track(tab);
}

void SinceVisitModel::detach(const std::shared_ptr<BrowserModel>& browser) {
    std::erase_if(windows_, [&](const auto& weak) {
        auto live = weak.lock();
        return !live || live == browser;
    });
    // When the current window goes away, the one attached last takes its place. This comes before
    // updateActive, which reads browser_.
    if (browser_.lock() == browser || browser_.expired()) browser_ = windows_.empty() ? std::weak_ptr<BrowserModel>() : windows_.back();
    forgetTabsOfNoWindow();
    updateActive();
}

// Focusing a window of another mode leaves the current one in place, so the active flag keeps
// describing the last normal window.
void SinceVisitModel::focus(const std::shared_ptr<BrowserModel>& browser) {
    if (!browser || browser->mode() != BrowsingMode::normal || browser_.lock() == browser) return;
    browser_ = browser;
    updateActive();
}

// Stops what is pending per tab, but leaves pages and the store's queued writes alone.
void SinceVisitModel::shutdown() {
    reads_.clear();
    parts_.stopTints();
    for (auto& [id, summary] : summaries_) cancelSummary(summary);
    summaries_.clear();
}

void SinceVisitModel::track(const TabPointer& tab) {
    if (tab->isPrivate || tab->agentOwner) return;
    // A new id gets an empty weak pointer, which counts as expired, so one test covers both a tab
    // never seen and an id whose earlier tab is gone. A live entry returns early and keeps its
    // single selection observer.
    auto& entry = tabs_[tab->id()];
    if (!entry.expired()) return;
    entry = tab;
    auto alive = life_.watch();
    // The observer sits in the tab's own signal, so it must not own the tab; a shared pointer here
    // would be a cycle.
    std::weak_ptr<BrowserTab> weak = tab;
    std::string id = tab->id();
    selection_[id].disconnect();
    selection_[id] = tab->selection.isSelected.observe([this, alive, weak, id] {
        auto live = weak.lock();
        if (!alive.isOver() && live) screenTime_.selectionChanged(id, live->selection.isSelected.get());
    });
}

void SinceVisitModel::handle(PageEvent event, const TabPointer& tab) {
    if (!tab || tab->isPrivate || tab->agentOwner) return;
    track(tab);
    // A committed navigation only clears the old page, as the new one is read once it has
    // finished. A change within the same document has no finished event to wait for here, so it
    // clears and schedules the read together.
    switch (event) {
    case PageEvent::committed: leavePage(*tab); break;
    case PageEvent::finished: read(tab, readDelay); break;
    case PageEvent::sameDocument:
        leavePage(*tab);
        read(tab, readDelay);
        break;
    case PageEvent::scrollEnded:
        // The insert succeeds only for the first ended scroll, so three scrolls give one extra
        // read. leavePage erases the mark, which gives the tab's next page its own.
        if (rereadAfterScroll_.insert(tab->id()).second) read(tab, {});
        break;
    }
}

// Asked before a scan and again when its answer arrives, because the sensitive flag, the dismissed
// sites or the history settings can change in between. Without a history model the last two
// conditions do not apply; with one, a page that history would not capture is not read either.
bool SinceVisitModel::mayRead(const BrowserTab& tab) const {
    const std::string& address = tab.url.get();
    if (tab.isPrivate || tab.agentOwner || !isWebAddress(address)) return false;
    if (tab.isSensitivePage.get() || inputFilter_.detector().isSensitive(address)) return false;
    if (!readsLocalPages && local_origins::isLocal(address)) return false;
    if (auto site = SiteKey::site(address); site && coveredBy(*site, dismissedSites.get())) return false;
    if (!history) return true;
    return history->captureHistory.get() && !SiteKey::matchingRule(address, history->excludedSites.get());
}

void SinceVisitModel::read(const TabPointer& tab, std::chrono::milliseconds delay) {
    auto& timer = reads_[tab->id()];
    if (!timer) timer = std::make_unique<OwnedTimer>();
    std::weak_ptr<BrowserTab> weak = tab;
    // The address is remembered so that a timer set for one page does not scan the page that
    // replaced it.
    std::string address = tab->url.get();
    auto alive = life_.watch();
    timer->once(delay, [this, alive, weak, address] {
        auto live = weak.lock();
        if (alive.isOver() || !live || live->url.get() != address) return;
        fingerprint(live);
    });
}

// Each stage runs in the callback of the one before: scan, save on the worker, compare and
// publish. Early exits go through finish, so a caller waiting for the read is released even when
// nothing was saved.
void SinceVisitModel::fingerprint(const TabPointer& tab, std::function<void()> done) {
    auto finish = [done] {
        if (done) done();
    };
    auto page = pageOf ? pageOf(*tab) : nullptr;
    if (!mayRead(*tab) || !page || tab->loading.get()) return finish();
    std::string address = tab->url.get();
    // On a known thread site its selector and attribute steer the scan; other pages are scanned
    // with empty ones.
    const ThreadSite* site = thread_sites::site(address);
    auto alive = life_.watch();
    page->scan(site ? site->selector : "", site ? site->attribute : "",
               [this, alive, tab, address, site, finish](std::optional<Json> answer, std::optional<std::string> error) {
                   if (alive.isOver() || error || !answer) return finish();
                   auto scan = PageScan::fromScript(*answer);
                   // The scan took time: the tab may have navigated, or reading may have become
                   // forbidden, and then nothing may be stored.
                   if (!scan || tab->url.get() != address || !mayRead(*tab)) return finish();
                   // The visit's id lets removeVersions delete this version together with its
                   // visit. A version without one can be matched there only by its time.
                   std::optional<std::string> visitID;
                   if (history) {
                       if (auto visit = history->latestVisit(tab->id(), address)) visitID = visit->id;
                   }
                   PageVersion version = scan->version(visitID, now_());
                   // writeScreenTime builds its key in the same way; the two must stay alike, or
                   // seconds would be added under a key with no version.
                   std::string key = KeptPassages::normalizedURL(address);
                   auto saved = std::make_shared<PageFingerprints::Saved>();
                   onStore([version, key, saved](PageFingerprints& store) { *saved = store.save(version, key); },
                           [this, tab, address, site, scan = *scan, saved, finish](const std::string& failure) {
                               if (!failure.empty()) {
                                   storageError.set("Couldn’t save what’s new on this page. " + failure);
                                   return finish();
                               }
                               if (saved->damagedKeptAs && !reportedDamage_) {
                                   reportedDamage_ = true;
                                   storageError.set("Couldn’t read what was saved of this page for “Since you were here”. "
                                                    "The file was kept as " + saved->damagedKeptAs->filename().string() + ".");
                               }
                               // The version stays saved, but its result belongs to a page no
                               // longer shown, so neither the state nor the clock is touched.
                               if (tab->url.get() != address) return finish();
                               // Starting the clock for this version can hand back the seconds of
                               // the stretch it replaces, which are written at once. The saved
                               // time identifies the version the new seconds belong to.
                               writeScreenTime(
                                   screenTime_.start(tab->id(), tab->selection.isSelected.get(), address, saved->at));
                               // Stays empty without a baseline, as on a first visit, and also
                               // when the comparison finds too little. Both lead to the same
                               // clearing below.
                               std::optional<SinceChange> change;
                               if (saved->baseline) change = SinceChange::evaluate(*saved->baseline, scan, site);
                               auto current = pages.get();
                               if (!change) {
                                   // pages is published before setFact, which looks the tab up
                                   // there: finding no entry, it takes the fact off the chip.
                                   if (current.erase(tab->id())) {
                                       pages.set(std::move(current));
                                       setFact(*tab);
                                   }
                                   updateActive();
                                   return finish();
                               }
                               PageState state{address, site ? std::optional(site->name) : std::nullopt, *change,
                                               saved->at};
                               // The same change read again keeps what the user opened and where they were.
                               if (auto earlier = current.find(tab->id());
                                   earlier != current.end() && earlier->second.url == address && earlier->second.change == *change) {
                                   state.summary = earlier->second.summary;
                                   state.cursor = earlier->second.cursor;
                                   state.partCount = earlier->second.partCount;
                                   state.highlightAll = earlier->second.highlightAll;
                               }
                               current[tab->id()] = std::move(state);
                               pages.set(std::move(current));
                               setFact(*tab);
                               updateActive();
                               finish();
                           });
               });
}

// Everything tied to the old page goes, including a summary still being asked for, whose answer
// would otherwise meet another page. The seconds are written when kept, and dropped when withhold
// is about to remove the versions they belong to.
void SinceVisitModel::leavePage(BrowserTab& tab, bool keepScreenTime) {
    reads_.erase(tab.id());
    parts_.stopTint(tab.id());
    if (auto summary = summaries_.find(tab.id()); summary != summaries_.end()) {
        cancelSummary(summary->second);
        summaries_.erase(summary);
    }
    rereadAfterScroll_.erase(tab.id());
    if (keepScreenTime) {
        writeScreenTime(screenTime_.end(tab.id()));
    } else {
        screenTime_.drop(tab.id());
    }
    auto current = pages.get();
    // Observers are told only if the tab had an entry; most departures from pages without news
    // stay silent.
    if (current.erase(tab.id())) {
        pages.set(std::move(current));
        tab.removeAddressFact(AddressChipFact::Kind::sinceVisit);
    }
    updateActive();
}

void SinceVisitModel::updateActive() {
    auto browser = browser_.lock();
    auto tab = browser ? browser->active() : nullptr;
    bool active = browser && browser->surface.get() == BrowserSurface::browse && tab && pages.get().contains(tab->id());
    activeHasNewParts.set(active);
}

// Works by difference: the ids open in any attached window are gathered, and whatever else is held
// counts as closed. A tab that moved to another attached window is therefore kept.
void SinceVisitModel::forgetTabsOfNoWindow() {
    std::set<std::string> open;
    for (const auto& weak : windows_) {
        if (auto window = weak.lock()) {
            for (const auto& tab : window->tabs.get()) open.insert(tab->id());
        }
    }
    // The ids are collected first because forgetTab erases from tabs_, which would invalidate the
    // loop above it.
    std::vector<std::string> closed;
    for (const auto& [id, weak] : tabs_) {
        if (!open.contains(id)) closed.push_back(id);
    }
    for (const auto& id : closed) forgetTab(id);
    // Reads and page states are swept by id as well, since they can exist for a tab that was never
    // tracked. All removals from pages are published as one change.
    std::erase_if(reads_, [&](const auto& entry) { return !open.contains(entry.first); });
    auto current = pages.get();
    if (std::erase_if(current, [&](const auto& entry) { return !open.contains(entry.first); }) > 0) pages.set(std::move(current));
}

// A closed tab: its seconds are written; the chip went with the tab.
void SinceVisitModel::forgetTab(const std::string& id) {
    writeScreenTime(screenTime_.end(id));
    tabs_.erase(id);
    if (auto found = selection_.find(id); found != selection_.end()) {
        found->second.disconnect();
        selection_.erase(found);
    }
    reads_.erase(id);
    parts_.stopTint(id);
    if (auto summary = summaries_.find(id); summary != summaries_.end()) {
        cancelSummary(summary->second);
        summaries_.erase(summary);
    }
}

void SinceVisitModel::setFact(BrowserTab& tab) {
    auto state = pages.get().find(tab.id());
    // A missing state means that there is nothing to announce, so the same method both sets and
    // clears the fact.
    if (state == pages.get().end()) return tab.removeAddressFact(AddressChipFact::Kind::sinceVisit);
    AddressChipFact fact;
    fact.kind = AddressChipFact::Kind::sinceVisit;
    // The fact is bound to the address of the state, not to whatever the tab shows later.
    fact.scope = AddressChipFact::Scope::onPage(state->second.url);
    fact.glyph = {AddressChipFact::Glyph::Type::symbol, "clock.arrow.circlepath"};
    fact.label = label(state->second.change);
    // Pressing the fact warms the agent, so the summary is quicker once the section opens.
    auto alive = life_.watch();
    fact.onPress = [this, alive] {
        if (!alive.isOver() && prewarm) prewarm();
    };
    tab.setAddressFact(fact);
}

void SinceVisitModel::stepActive(int step) {
    auto browser = browser_.lock();
    auto tab = browser ? browser->active() : nullptr;
    if (!tab || !pages.get().contains(tab->id())) return;
    // Any negative step goes back; zero and positive steps go forward.
    go(tab, step < 0 ? Target::previous : Target::next);
}

// Replaces the whole entry, so the caller must start from a fresh copy of it; an older copy would
// undo a cursor or highlight changed meanwhile.
void SinceVisitModel::setState(const std::string& tabID, const PageState& state) {
    pages.update([&](auto& all) { all[tabID] = state; });
}

void SinceVisitModel::writeScreenTime(std::optional<SinceScreenTime::Spent> spent) {
    if (!spent) return;
    std::string key = KeptPassages::normalizedURL(spent->url);
    onStore([seconds = spent->seconds, key,
             at = spent->versionAt](PageFingerprints& store) { store.addSeconds(seconds, key, at); },
            {});
}

// The summary: asked when the section opens, answered once per page version and change.

std::string SinceVisitModel::cacheKey(const PageState& state) const {
    // Multiplying by 31 before each addition makes the order count: hashes 2 and 5 give 2 * 31 + 5
    // = 67, while 5 and 2 give 157. Overflow simply wraps. The hashes need to agree only within
    // one run, as the cache lives in memory.
    std::size_t units = 0, blocks = 0;
    for (const auto& unit : state.change.newUnits) units = units * 31 + std::hash<std::string>{}(unit);
    for (auto block : state.change.newBlocks) blocks = blocks * 31 + std::hash<std::uint64_t>{}(block);
    // Times are cut to whole seconds, so two versions within the same second differ in the key
    // only by their content.
    auto seconds = [](Date date) { return std::to_string(static_cast<long long>(std::floor(unixSeconds(date)))); };
    return KeptPassages::normalizedURL(state.url) + "|" + seconds(state.change.previousAt) + "|" +
           seconds(state.versionAt) + "|" + std::to_string(units) + "|" + std::to_string(blocks);
}

// Bounded: the oldest answers go first.
void SinceVisitModel::cacheSummary(const std::string& key, const std::string& text) {
    // A known key is not queued again, so the queue and the map hold the same keys. With a limit
    // of 64, the 65th different key pushes out the first; a replaced text keeps its old place.
    if (!summaryCache_.contains(key)) summaryOrder_.push_back(key);
    summaryCache_[key] = text;
    while (summaryOrder_.size() > kSummaryCacheLimit) {
        summaryCache_.erase(summaryOrder_.front());
        summaryOrder_.pop_front();
    }
}

void SinceVisitModel::popoverOpened(const TabPointer& tab) {
    auto found = pages.get().find(tab->id());
    if (found == pages.get().end()) return;
    PageState state = found->second;
    using Kind = SummaryState::Kind;
    // A finished or running summary is left alone. Any other kind goes on, so a section that asked
    // for sign-in tests the agent again at the next opening.
    if (state.summary.kind == Kind::done || state.summary.kind == Kind::working) return;
    std::string key = cacheKey(state);
    // Looked up before availability, so an answer already held is shown even while no agent can be
    // reached.
    if (auto cached = summaryCache_.find(key); cached != summaryCache_.end()) {
        state.summary = SummaryState::done(cached->second);
        return setState(tab->id(), state);
    }
    if (availability && availability() == IntelligenceAvailability::unavailable) {
        state.summary = {Kind::signIn, {}};
        return setState(tab->id(), state);
    }
    // The working state must be stored before summarize is called, because that can fail before it
    // returns. Its callback then finds this state and turns it into failed; stored afterwards,
    // working would overwrite the failure.
    state.summary = {Kind::working, {}};
    setState(tab->id(), state);
    if (auto earlier = summaries_.find(tab->id()); earlier != summaries_.end()) cancelSummary(earlier->second);
    auto summary = std::make_shared<Summary>();
    summaries_[tab->id()] = summary;
    auto alive = life_.watch();
    std::weak_ptr<BrowserTab> weak = tab;
    // A copy of what was asked about, compared by address and version time with the state found
    // when the answer arrives.
    PageState asked = state;
    summarize(tab, asked, summary, [this, alive, weak, summary, asked, key](IntelligenceResult result) {
        auto live = weak.lock();
        if (alive.isOver() || !live || summary->cancelled) return;
        auto current = pages.get().find(live->id());
        // An answer for a page read again into another version meanwhile is dropped.
        if (current == pages.get().end() || current->second.url != asked.url ||
            current->second.versionAt != asked.versionAt)
            return;
        // Built on the current entry rather than the copy, so that steps or highlighting used
        // while the agent worked are kept.
        PageState updated = current->second;
        if (const auto* text = std::get_if<std::string>(&result)) {
            cacheSummary(key, *text);
            updated.summary = SummaryState::done(*text);
        } else {
            try {
                // Rethrown only to sort the failure by its type: a cancelled call changes nothing,
                // and the others show as failed.
                std::rethrow_exception(std::get<std::exception_ptr>(result));
            } catch (const AgentCancelledError&) {
                return;
            } catch (...) {
                updated.summary = {Kind::failed, {}};
            }
        }
        setState(live->id(), updated);
    });
}

// Only a failed summary can be asked again. The state is reset and stored first, then the normal
// opening runs, so the cache and the availability are tested anew.
void SinceVisitModel::retrySummary(const TabPointer& tab) {
    auto found = pages.get().find(tab->id());
    if (found == pages.get().end() || found->second.summary.kind != SummaryState::Kind::failed) return;
    PageState state = found->second;
    state.summary = {};
    setState(tab->id(), state);
    popoverOpened(tab);
}

// Reads the new parts' words from the live page, asks the agent and checks its answer; `done`
// gets the sentence or the failure.
void SinceVisitModel::summarize(const TabPointer& tab, const PageState& state, std::shared_ptr<Summary> summary,
                                std::function<void(IntelligenceResult)> done) {
    // Wraps the reason as an exception, the form in which the agent's own errors arrive, so done
    // has one kind of failure to handle.
    auto fail = [done](SinceSummary::Failure::Kind kind) {
        done(std::make_exception_ptr(SinceSummary::Failure(kind)));
    };
    auto page = pageOf ? pageOf(*tab) : nullptr;
    if (!page) return fail(SinceSummary::Failure::Kind::empty);
    auto alive = life_.watch();
    std::weak_ptr<BrowserTab> weak = tab;
    // Finding the parts, reading their words and asking the agent follow one another in nested
    // callbacks. The page state is copied into them, because the entry in pages may change
    // meanwhile.
    parts_.locateArguments(
        state, page, [this, alive, weak, page, state, summary, done, fail](std::optional<Json> arguments) {
            if (alive.isOver() || weak.expired() || !arguments) return fail(SinceSummary::Failure::Kind::empty);
            // The state holds only the site's name, so the entry is found again by it to learn the
            // author selector.
            const ThreadSite* site = nullptr;
            for (const auto& each : thread_sites::all()) {
                if (state.siteName == each.name) site = &each;
            }
            (*arguments)["authorSelector"] = site && site->author ? *site->author : "";
            page->newText(*arguments, [this, alive, weak, state, summary, done, fail](
                                          std::optional<Json> answer, std::optional<std::string> error) {
                auto live = weak.lock();
                // Returns without calling done: popoverOpened ignores the result in these same
                // three cases.
                if (alive.isOver() || !live || summary->cancelled) return;
                if (error) return done(std::make_exception_ptr(std::runtime_error(*error)));
                // The fields are filled by position and must follow the order of Input. The last
                // two are both bool, so swapping them would still compile. The new parts start
                // empty and are filled from the page's answer below.
                SinceSummary::Input input{
                    state.url, live->title.get(), state.change.previousAt,    state.change.newHeadings,
                    {},        live->isPrivate,   live->isSensitivePage.get()};
                if (answer && answer->is_array()) {
                    for (const auto& part : *answer) {
                        if (part.is_string()) input.newParts.push_back(part.get<std::string>());
                    }
                }
                // Tested before the request is built, so the filter is not consulted for a page
                // with nothing to summarise.
                if (input.newParts.empty()) return fail(SinceSummary::Failure::Kind::empty);
                auto request = SinceSummary::request(input, inputFilter_, calendar_);
                if (!request) return fail(SinceSummary::Failure::Kind::withheld);
                if (!client) return done(std::make_exception_ptr(std::runtime_error("No agent answers summaries.")));
                // Kept in the shared summary so that cancelSummary can stop the call once the page
                // is left.
                summary->call =
                    client->classify(request->prompt, SinceSummary::kSchema, IntelligenceOperation::sinceSummary,
                                     [done, source = request->source](IntelligenceResult result) {
                                         if (std::holds_alternative<std::exception_ptr>(result)) return done(result);
                                         // The check reports a bad answer by throwing. Caught
                                         // here, it becomes an ordinary failed result instead of
                                         // escaping into the code that delivered the answer.
                                         try {
                                             done(SinceSummary::validated(std::get<std::string>(result), source));
                                         } catch (...) {
                                             done(std::current_exception());
                                         }
                                     });
            });
        });
}

void SinceVisitModel::writeDismissed(std::vector<std::string> sites, std::function<void()> done) {
    // Published before the write, so mayRead obeys the new list at once. If the write fails, the
    // list stays in force and storageError tells the user.
    dismissedSites.set(sites);
    // Writes run in order on one worker: the last list asked for is the one on disk.
    onStore([sites](PageFingerprints& store) { store.setDismissedSites(sites); },
            [this, done](const std::string& failure) {
                if (!failure.empty()) storageError.set("Couldn’t save the sites without what’s new. " + failure);
                if (done) done();
            });
}

void SinceVisitModel::dismiss(const std::string& site, std::function<void()> done) {
    auto key = SiteKey::normalized(site);
    if (!key) {
        if (done) done();
        return;
    }
    auto sites = dismissedSites.get();
    // Newest first; a site already off is saved and announced again.
    if (std::find(sites.begin(), sites.end(), *key) == sites.end()) sites.insert(sites.begin(), *key);
    writeDismissed(std::move(sites), std::move(done));
    // The pages are left only after the new list is published, so a read started from here on is
    // already refused. Their seconds are kept, because the stored versions remain.
    for (const auto& [id, weak] : std::map(tabs_)) {
        auto tab = weak.lock();
        if (tab && belongsTo(tab->url.get(), *key)) leavePage(*tab, true);
    }
    if (!notifyUndo) return;
    // The undo button may outlive the model, hence the guard around it.
    notifyUndo("Since you were here is off for " + *key, life_.guard([this, key = *key] { undismiss(key); }));
}

void SinceVisitModel::undismiss(const std::string& site, std::function<void()> done) {
    auto sites = dismissedSites.get();
    // A site that cannot be normalised is looked up as given. If nothing matches, nothing is
    // written and done runs at once.
    auto key = SiteKey::normalized(site).value_or(site);
    if (std::erase(sites, key) == 0) {
        if (done) done();
        return;
    }
    writeDismissed(std::move(sites), std::move(done));
    for (const auto& [id, weak] : std::map(tabs_)) {
        auto tab = weak.lock();
        // The site is already off the list by now, so mayRead lets these reads through; a page
        // still loading is read by its finished event.
        if (tab && !tab->loading.get() && belongsTo(tab->url.get(), key)) read(tab, {});
    }
}

void SinceVisitModel::withhold(const SiteOrigin& origin) {
    for (const auto& [id, weak] : std::map(tabs_)) {
        auto tab = weak.lock();
        if (!tab) continue;
        // Compares whole origins, unlike dismissal, which also covers subdomains. The seconds are
        // dropped, not written, as the pages are removed below.
        if (auto own = SiteOrigin::fromURL(tab->url.get()); own && *own == origin) leavePage(*tab, false);
    }
    // Copied to a local because the work runs on the worker, which must not read the model's
    // members.
    Date since = sessionStart_;
    onStore([origin, since](PageFingerprints& store) { store.removePages(origin, since); }, {});
}

void SinceVisitModel::removeVersions(std::optional<Date> since, std::function<void()> done) {
    onStore(
        [since](PageFingerprints& store) {
            // No date means everything goes. Otherwise a version saved exactly at the given moment
            // is removed too.
            if (!since) return store.removeAll();
            store.removeVersions([&](const PageVersion& version) { return version.at >= *since; });
        },
        [done](const std::string&) {
            if (done) done();
        });
}

void SinceVisitModel::removeVersionsBefore(Date cutoff, std::function<void()> done) {
    // The cutoff itself is kept: with a cutoff of 12:00, a version from 11:59 goes and one from
    // 12:00 stays.
    onStore([cutoff](PageFingerprints& store) { store.removeVersions([&](const PageVersion& v) { return v.at < cutoff; }); },
            [done](const std::string&) {
                if (done) done();
            });
}

void SinceVisitModel::removeVersions(const std::set<std::string>& visits, Calendar::Interval during, std::function<void()> done) {
    onStore(
        [visits, during](PageFingerprints& store) {
            // Either condition is enough. The interval covers versions saved without a visit id,
            // and both of its ends count: for 10:00 to 11:00, a version at exactly 11:00 is
            // removed.
            store.removeVersions([&](const PageVersion& v) {
                return (v.visitID && visits.contains(*v.visitID)) || (v.at >= during.start && v.at <= during.end);
            });
        },
        [done](const std::string&) {
            if (done) done();
        });
}

void SinceVisitModel::removePages(const std::string& site, std::function<void()> done) {
    onStore([site](PageFingerprints& store) { store.removePages(site); },
            [done](const std::string&) {
                if (done) done();
            });
}

}  // namespace vesk
