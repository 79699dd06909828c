/*
 * Keeps the user's passages in memory for the windows and passes changes on to the store through a
 * worker. setPassages is the one way into the list and its two indexes, by page key and by visit.
 * Page events from attached browsers lead to anchor, which marks the passages in the page and
 * records which were found; that record, the count in the address chip and a waiting reveal are
 * held per tab. Page and store answers arrive later, so callbacks first make sure that the model
 * still lives and the tab still shows the same address, where that matters.
 */
#include "core/memory/kept_passages_model.h"

#include <algorithm>
#include <cmath>

#include <glib.h>

#include "core/base/identifiers.h"
#include "core/base/main_loop.h"
#include "core/historyscreen/history_day_layout.h"
#include "core/site/address.h"
#include "core/text/unicode.h"
#include "core/toasts/announcement.h"

namespace vesk {
namespace {

bool isWebAddress(const std::string& address) {
    auto parts = parseAddress(address);
    return parts && (parts->scheme == "http" || parts->scheme == "https");
}

// Lines that could not be read stay at the head of their file; the user hears of them once.
std::string damagedSentence(const std::vector<std::string>& files) {
    std::string names;
    // Three names join as a, b and c: a comma before the second, the word before the last. Two
    // names get the word alone.
    for (std::size_t i = 0; i < files.size(); ++i) names += (i == 0 ? "" : i + 1 == files.size() ? " and " : ", ") + files[i];
    return "Some kept passages couldn’t be read. They were kept as they are in " + names + ".";
}

// Calls `done` when there is one.
std::function<void()> finisher(std::function<void()> done) {
    return [done = std::move(done)] {
        if (done) done();
    };
}

// Counts the terms that occur, not how often each occurs. The quote is lowercased here, so the
// terms must come in lowercase already.
int matches(const KeptPassage& passage, const std::vector<std::string>& terms) {
    std::string quote = unicode::lowercased(passage.quote);
    return static_cast<int>(std::count_if(
        terms.begin(), terms.end(), [&](const std::string& term) { return quote.find(term) != std::string::npos; }));
}

std::set<std::string> idsOf(const std::vector<KeptPassage>& list) {
    std::set<std::string> ids;
    for (const auto& passage : list) ids.insert(passage.id);
    return ids;
}

}  // namespace

KeptPassagesModel::KeptPassagesModel(std::unique_ptr<KeptPassages> store, ModelInputFilter& inputFilter,
                                     Preferences& defaults, Calendar calendar, std::function<Date()> now)
    : worker_(std::move(store), "kept passages"), inputFilter_(inputFilter), defaults_(defaults), calendar_(std::move(calendar)),
      now_(std::move(now)) {
    // Whole seconds, as passages keep their times: one kept in the model's first second is of this run.
    sessionStart_ = Date(std::chrono::duration<double>(std::floor(now_().time_since_epoch().count())));
    resurfaceEnabled_ = defaults_.get<bool>(kResurfaceKey, true);
    observations_ +=
        inputFilter_.detector().flagged().connect(life_.guard([this](const SiteOrigin& origin) { withhold(origin); }));
}

KeptPassagesModel::~KeptPassagesModel() {
    // The life ends before the flush, so that a callback holding a watch finds it over and leaves
    // the members alone while they are being taken down.
    life_.end();
    observations_.cut();
    worker_.flush();
}

void KeptPassagesModel::flush() { worker_.flush(); }

// An empty text given to `done` means success, any other is the failure to show. Callers use
// `this` in `done` without a check of their own and rely on the watch handed over here.
void KeptPassagesModel::onStore(std::function<void(KeptPassages&)> work, std::function<void(const std::string&)> done) {
    worker_.run(std::move(work), life_.watch(), std::move(done));
}

void KeptPassagesModel::start(std::function<void()> done) {
    if (loaded_) {
        if (done) done();
        return;
    }
    // Callers that come while the first reading is under way wait in this list; they share its
    // result instead of starting a second one.
    if (done) loadWaiters_.push_back(std::move(done));
    if (loading_) return;
    loading_ = true;
    // Shared between the two callbacks below: the work fills both lists from the store, and the
    // completion reads them afterwards.
    auto list = std::make_shared<std::vector<KeptPassage>>();
    auto damaged = std::make_shared<std::vector<std::string>>();
    onStore(
        [list, damaged](KeptPassages& store) {
            *list = store.all();
            *damaged = store.damagedFiles();
        },
        [this, list, damaged](const std::string& error) {
            if (error.empty()) {
                setPassages(*list);
                if (!damaged->empty()) storageError.set(damagedSentence(*damaged));
            } else {
                storageError.set("Couldn’t read your kept passages. " + error);
                loadFailed_ = true;
            }
            // Set after a failed reading too, so the waiters are still called and later calls of
            // start finish at once instead of reading again.
            loaded_ = true;
            // Walks a copy of the map, so the calls below may change tabs_ without upsetting the
            // loop. A tab without a page gets its count but no marks.
            for (const auto& [id, weak] : std::map(tabs_)) {
                auto tab = weak.lock();
                if (!tab) continue;
                updateFact(*tab);
                if (!tab->url.get().empty() && !passagesOn(tab->url.get()).empty() && pageOf && pageOf(*tab)) {
                    anchor(tab, true);
                }
            }
            followToday();
            // The list is emptied before the first waiter runs. One that calls start again finds
            // loaded_ set and is answered directly.
            for (auto& waiter : std::exchange(loadWaiters_, {})) waiter();
        });
}

// Each change of the list has to come through here, because the indexes hold copies of the
// passages and would otherwise go on answering with the old ones.
void KeptPassagesModel::setPassages(std::vector<KeptPassage> list) {
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.createdAt > b.createdAt; });
    byURL_.clear();
    byVisit_.clear();
    // Walking backwards makes each page's and each visit's list run oldest first, while the full
    // list runs newest first.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        byURL_[it->url].push_back(*it);
        if (it->visitID) byVisit_[*it->visitID].push_back(*it);
    }
    // Published last, so that whatever reads the indexes in answer to the new list finds them in
    // step with it.
    passages.set(std::move(list));
}

// Asks the page for its selection, then either goes to a passage that already covers it or adds a
// new one. The new passage shows at once and is taken back if the store cannot write it.
void KeptPassagesModel::keep(const TabPointer& tab, std::function<void()> done) {
    auto finish = [done] {
        if (done) done();
    };
    std::string address = tab->url.get();
    std::shared_ptr<MemoryPage> page = pageOf ? pageOf(*tab) : nullptr;
    // Private tabs, tabs owned by an agent, tabs without a page and addresses other than http or
    // https end here without a message.
    if (tab->isPrivate || tab->agentOwner || !page || !isWebAddress(address)) return finish();
    auto alive = life_.watch();
    page->selection(kSelectionLimit, [this, alive, tab, address, finish](std::optional<Json> answer, std::optional<std::string> error) {
        if (alive.isOver()) return finish();
        std::optional<PageQuote> quote;
        if (!error && answer && answer->is_object()) quote = PageQuote::fromScript(*answer);
        // The tab may have moved on while the page was answering; a quote from the old page must
        // not be filed under the new address.
        if (!quote || tab->url.get() != address) {
            if (notify) notify("Select text, then press Shift+Ctrl+H to keep it.");
            return finish();
        }
        bool truncated = quote->truncated;
        auto existing = passagesOn(address);
        // The same place in the page counts first, by start and end. Without such a match, or when
        // there are no offsets, equal text is taken as the same passage.
        auto match = std::find_if(existing.begin(), existing.end(), [&](const KeptPassage& passage) {
            return passage.start && quote->start && *passage.start == *quote->start && passage.end == quote->end;
        });
        if (match == existing.end()) {
            match = std::find_if(existing.begin(), existing.end(),
                                 [&](const KeptPassage& passage) { return passage.quote == quote->exact; });
        }
        if (match != existing.end()) {
            goTo(*match, tab, [finish] {
                announcement::post("Already kept.", announcement::kMedium);
                finish();
            });
            return;
        }
        KeptPassage passage;
        passage.id = newUUID();
        // Stored under the page key, so that the passage is found again from an address that
        // differs in its fragment or "utm_" items.
        passage.url = KeptPassages::normalizedURL(address);
        passage.title = tab->title.get();
        if (history) {
            if (auto visit = history->latestVisit(tab->id(), address)) passage.visitID = visit->id;
        }
        passage.quote = quote->exact;
        passage.prefix = quote->prefix;
        passage.suffix = quote->suffix;
        passage.start = quote->start;
        passage.end = quote->end;
        // The file keeps whole seconds; cutting the fraction here makes the passage in memory
        // equal to the one read back after a restart.
        passage.createdAt = Date(std::chrono::duration<double>(std::floor(now_().time_since_epoch().count())));
        // Decided at the moment of keeping, by the page or by its address, so a sensitive passage
        // goes to the withheld folder with its first write.
        if (tab->isSensitivePage.get() || inputFilter_.detector().isSensitive(address)) passage.sensitive = true;
        bool first = existing.empty();
        // The tab must be among the followed ones before updateFacts, which looks for the page's
        // tabs there.
        follow(tab);
        auto list = passages.get();
        list.insert(list.begin(), passage);
        setPassages(std::move(list));
        // Other tabs showing this page get the new count as well, while the marks are drawn again
        // in this tab alone.
        updateFacts(passage.url);
        // The marks fade in when this is the first passage on the page. With others already marked
        // they are redrawn without it.
        anchor(tab, first);
        onStore([passage](KeptPassages& store) { store.add(passage); },
                [this, passage, truncated, finish](const std::string& failure) {
                    if (failure.empty()) {
                        if (truncated && notify) notify("Kept the first 1,000 characters.");
                        // Read from the index after the write, so the number includes this passage
                        // and others kept there in the meantime.
                        announcement::post("Kept. " + std::to_string(passagesOn(passage.url).size()) + " kept on this page.",
                                           announcement::kMedium);
                        return finish();
                    }
                    // Starts from the current list rather than the one from before the write, so
                    // that other changes made while the store was busy stay.
                    auto remaining = passages.get();
                    std::erase_if(remaining, [&](const KeptPassage& p) { return p.id == passage.id; });
                    setPassages(std::move(remaining));
                    storageError.set("Couldn’t save the passage. " + failure);
                    refreshTabs(passage.url, finish);
                });
    });
}

void KeptPassagesModel::setResurfaceEnabled(bool enabled) {
    resurfaceEnabled_ = enabled;
    defaults_.set(kResurfaceKey, enabled);
    if (enabled) {
        followToday();
    } else {
        // The record of the day is left alone, so switching this on again the same day brings back
        // the same passage.
        today.set(std::nullopt);
    }
}

void KeptPassagesModel::saveToday(const std::string& day, const std::string& id, bool hidden) {
    defaults_.setJson(kTodayKey, Json{{"day", day}, {"id", id}, {"hidden", hidden}});
}

void KeptPassagesModel::refreshToday() {
    // The wish is remembered: if the passages are still loading, the completion in start reaches
    // chooseToday through followToday.
    todayAsked_ = true;
    if (loaded_) chooseToday();
}

void KeptPassagesModel::followToday() {
    // Does nothing until refreshToday has been called once, so no passage is used up for a day on
    // which none was asked for.
    if (todayAsked_) chooseToday();
}

// Picks one passage per calendar day and records the pick, so later calls that day repeat it. A
// day on which nothing was due leaves no record, and a later call may still choose.
void KeptPassagesModel::chooseToday() {
    if (!resurfaceEnabled_) return today.set(std::nullopt);
    Date moment = now_();
    std::string day = calendar_.dayKey(moment);
    Json record = defaults_.get<Json>(kTodayKey, Json());
    auto recordDay = json::optionalString(record, "day");
    auto recordID = json::optionalString(record, "id");
    auto hidden = json::optionalBoolean(record, "hidden");
    // The record settles the rest of the day. A hidden passage, or one since removed or made
    // sensitive, leaves the day without one; no second choice follows.
    if (recordDay && recordID && hidden && *recordDay == day) {
        std::optional<KeptPassage> chosen;
        if (!*hidden) {
            for (const auto& passage : passages.get()) {
                if (passage.id == *recordID && !passage.isSensitive()) {
                    chosen = passage;
                    break;
                }
            }
        }
        return today.set(chosen);
    }
    auto due = KeptPassages::due(passages.get(), moment, calendar_);
    if (!due) return today.set(std::nullopt);
    // Each step already passed is marked at once. A passage first shown at 31 days takes 1, 7 and
    // 30 together and is next due at 90, not again tomorrow.
    for (int step : KeptPassages::dueSteps(*due, moment, calendar_)) due->resurfaced.push_back(step);
    std::sort(due->resurfaced.begin(), due->resurfaced.end());
    due->resurfaced.erase(std::unique(due->resurfaced.begin(), due->resurfaced.end()), due->resurfaced.end());
    // Recorded before the store is asked, so a failed write does not lead to another choice on the
    // same day.
    saveToday(day, due->id, false);
    auto list = passages.get();
    for (auto& passage : list) {
        if (passage.id == due->id) passage = *due;
    }
    setPassages(std::move(list));
    today.set(due);
    KeptPassage changed = *due;
    onStore([changed](KeptPassages& store) { store.update({changed}); },
            [this](const std::string& failure) {
                if (!failure.empty()) storageError.set("Couldn’t save the passage. " + failure);
            });
}

void KeptPassagesModel::hideToday() {
    if (!today.get()) return;
    // The id is read before today is cleared. Recording the day as hidden keeps chooseToday from
    // showing the passage again before tomorrow.
    saveToday(calendar_.dayKey(now_()), today.get()->id, true);
    today.set(std::nullopt);
}

// Following the tabs of normal windows: counting, painting and finding kept passages in them.

bool KeptPassagesModel::followed(const BrowserTab& tab) const { return !tab.isPrivate && !tab.agentOwner; }

void KeptPassagesModel::follow(const TabPointer& tab) {
    auto& entry = tabs_[tab->id()];
    // A new entry is an expired weak pointer as well, so this one test covers both a tab seen for
    // the first time and one whose old object is gone.
    if (entry.expired()) entry = tab;
}

std::vector<TabPointer> KeptPassagesModel::followedTabs(const std::string& pageKey) const {
    std::vector<TabPointer> out;
    for (const auto& [id, weak] : tabs_) {
        // Compared by page key, so tabs at different fragments of one page are all found. Tabs
        // that no longer exist are passed over.
        if (auto tab = weak.lock(); tab && KeptPassages::normalizedURL(tab->url.get()) == pageKey) out.push_back(tab);
    }
    return out;
}

// The order matters: the page answers with positions in this array, and idsAt turns them back into
// ids using the same list.
Json KeptPassagesModel::quotesOf(const std::vector<KeptPassage>& list) const {
    Json quotes = Json::array();
    for (const auto& passage : list) {
        quotes.push_back(
            PageQuote{passage.quote, passage.prefix, passage.suffix, passage.start, passage.end}.argument());
    }
    return quotes;
}

std::vector<std::string> KeptPassagesModel::idsAt(const std::vector<int>& indexes,
                                                  const std::vector<KeptPassage>& list) const {
    std::vector<std::string> ids;
    for (int index : indexes) {
        // Positions come from the page, so one outside the list is dropped instead of being used
        // to read past its end.
        if (index >= 0 && static_cast<std::size_t>(index) < list.size()) ids.push_back(list[index].id);
    }
    return ids;
}

// An empty state removes the entry. The map is published when it really changed, so repeated equal
// answers cause no updates.
void KeptPassagesModel::setPageState(const std::string& tabID, std::optional<PageState> state) {
    auto current = pages.get();
    auto found = current.find(tabID);
    if (!state) {
        if (found == current.end()) return;
        current.erase(found);
    } else {
        if (found != current.end() && found->second == *state) return;
        current[tabID] = *state;
    }
    pages.set(std::move(current));
}

void KeptPassagesModel::attach(const std::shared_ptr<BrowserModel>& browser) {
    // Windows of another mode are left alone entirely: no events, no keeping and no counts.
    if (!browser || browser->mode() != BrowsingMode::normal) return;
    observations_ += browser->pageEvents.connect(
        life_.guard([this](const TabPointer& tab, PageEvent event) { handle(event, tab); }));
    browser->keepPassage = life_.guard([this](const TabPointer& tab) { keep(tab); });
    for (const auto& tab : browser->tabs.get()) {
        if (!followed(*tab)) continue;
        // Tabs that were open before attaching have sent their events already, so they are entered
        // here and given their count.
        tabs_[tab->id()] = tab;
        updateFact(*tab);
    }
}

void KeptPassagesModel::handle(PageEvent event, const TabPointer& tab) {
    if (!tab || !followed(*tab)) return;
    follow(tab);
    switch (event) {
        case PageEvent::committed:
            // A new document carries none of the old marks, so the state is dropped now; marking
            // waits for the finished event.
            setPageState(tab->id(), std::nullopt);
            updateFact(*tab);
            break;
        case PageEvent::finished:
            pageChanged(tab, true);
            break;
        case PageEvent::sameDocument:
            // The address changed without a new document, so old marks may still stand in the
            // page. A page with passages is marked afresh; one without is cleared, provided this
            // tab had a state.
            if (!passagesOn(tab->url.get()).empty()) {
                pageChanged(tab, true);
            } else if (pages.get().contains(tab->id())) {
                setPageState(tab->id(), std::nullopt);
                updateFact(*tab);
                unmark(tab);
            }
            break;
        case PageEvent::scrollEnded:
            break;
    }
}

void KeptPassagesModel::pageChanged(const TabPointer& tab, bool paint) {
    updateFact(*tab);
    if (!paint) return;
    if (!passagesOn(tab->url.get()).empty() && pageOf && pageOf(*tab)) anchor(tab, true);
}

MemoryStyle KeptPassagesModel::style(std::optional<double> luminance) const {
    // An unknown luminance counts as light. At 0.1 the page is dark and the underline takes 0.45
    // of the ink's alpha; at 0.2 it is light and takes 0.35.
    bool dark = luminance && *luminance < 0.2;
    VeskRGBA colour = ink ? ink(dark) : (dark ? VeskRGBA::hex(0xF2EDE4) : VeskRGBA::hex(0x1F1B16));
    MemoryStyle out;
    out.background = VeskRGBA{colour.red, colour.green, colour.blue, colour.alpha * 0.05};
    out.underline = VeskRGBA{colour.red, colour.green, colour.blue, colour.alpha * (dark ? 0.45 : 0.35)};
    out.underlineThickness = 2.0;
    out.underlineOffset = 3.0;
    return out;
}

// Takes page, address and list together at one moment, so that a late answer can be held against
// the address it was asked for. Empty when there is no page or nothing is kept there.
std::optional<KeptPassagesModel::KeptOnPage> KeptPassagesModel::keptOn(const TabPointer& tab) const {
    KeptOnPage kept{nullptr, tab->url.get(), {}};
    kept.list = passagesOn(kept.address);
    kept.page = pageOf ? pageOf(*tab) : nullptr;
    if (!kept.page || kept.list.empty()) return std::nullopt;
    return kept;
}

void KeptPassagesModel::check(const TabPointer& tab, std::function<void()> done) {
    auto finish = finisher(std::move(done));
    auto kept = keptOn(tab);
    if (!kept) return finish();
    auto alive = life_.watch();
    auto [page, address, list] = std::move(*kept);
    page->keptCheck(quotesOf(list), [this, alive, tab, address, list, finish](std::optional<Json> answer, auto error) {
        // On a failed or late answer the tab keeps the state it had, and the caller is still told
        // that the check is over.
        if (alive.isOver() || error || !answer || !answer->is_object() || tab->url.get() != address) return finish();
        auto indexes = [&](const char* key) {
            std::vector<int> out;
            for (const auto& item : json::array(*answer, key)) {
                // Script numbers may arrive as floats, so they are read as double and cut to int;
                // items that are not numbers are ignored.
                if (item.is_number()) out.push_back(static_cast<int>(item.get<double>()));
            }
            return out;
        };
        setPageState(tab->id(), PageState{address, idsAt(indexes("found"), list), idsAt(indexes("missing"), list)});
        finish();
    });
}

// Works in two steps, since the colours depend on the page: first its luminance is asked, then the
// passages are marked in the matching style. Afterwards the state is recorded and a waiting reveal
// is carried out.
void KeptPassagesModel::anchor(const TabPointer& tab, bool fade, std::function<void()> done) {
    auto finish = finisher(std::move(done));
    auto kept = keptOn(tab);
    if (!kept) return finish();
    auto alive = life_.watch();
    auto [page, address, list] = std::move(*kept);
    page->luminance([this, alive, page, tab, address, list, fade, finish](std::optional<double> luminance) {
        if (alive.isOver()) return finish();
        page->anchorKept(quotesOf(list), style(luminance), fade,
                         [this, alive, page, tab, address, list, finish](std::optional<MemoryPage::Marking> marking) {
                             // Returns before touching the waiting reveal, so that the wish
                             // survives a page change and is met by the next marking of the tab.
                             if (alive.isOver() || !marking || tab->url.get() != address) return finish();
                             auto found = idsAt(marking->found, list);
                             setPageState(tab->id(), PageState{address, found, idsAt(marking->missing, list)});
                             auto pending = pendingReveal_.find(tab->id());
                             if (pending == pendingReveal_.end()) return finish();
                             std::string wanted = pending->second;
                             // Taken out before it is tried: a passage that was not found this
                             // time is not jumped to by some later marking.
                             pendingReveal_.erase(pending);
                             auto at = std::find(found.begin(), found.end(), wanted);
                             if (at == found.end()) return finish();
                             // The position counts among the found passages, not in the whole
                             // list. With A, B and C kept and B missing, C is revealed as 1.
                             page->revealKept(static_cast<int>(at - found.begin()), [finish](bool) { finish(); });
                         });
    });
}

void KeptPassagesModel::goTo(const KeptPassage& passage, const TabPointer& tab, std::function<void()> done) {
    auto page = pageOf ? pageOf(*tab) : nullptr;
    if (!page) {
        if (done) done();
        return;
    }
    auto state = pages.get().find(tab->id());
    if (state != pages.get().end()) {
        // A passage already marked in this tab is revealed directly. Otherwise the wish is stored
        // and the page marked again, which ends in the reveal if the passage is found.
        const auto& found = state->second.found;
        if (auto at = std::find(found.begin(), found.end(), passage.id); at != found.end()) {
            page->revealKept(static_cast<int>(at - found.begin()), [done](bool) {
                if (done) done();
            });
            return;
        }
    }
    pendingReveal_[tab->id()] = passage.id;
    anchor(tab, false, std::move(done));
}

void KeptPassagesModel::open(const KeptPassage& passage, const TabPointer& tab) {
    tabs_[tab->id()] = tab;
    // Stored before navigating, so the wish is in place when the new page finishes and handle
    // leads to anchor.
    pendingReveal_[tab->id()] = passage.id;
    tab->navigate(passage.url);
}

// Brings the page's tabs up to date one after another; each step starts when the one before has
// called back, and `done` runs after the last tab or when the model has ended.
void KeptPassagesModel::refreshTabs(const std::string& pageKey, std::function<void()> done) {
    auto tabs = std::make_shared<std::vector<TabPointer>>(followedTabs(pageKey));
    auto step = std::make_shared<std::function<void(std::size_t)>>();
    auto alive = life_.watch();
    *step = [this, alive, tabs, step, done](std::size_t i) {
        if (alive.isOver() || i >= tabs->size()) {
            // The function holds a pointer to itself, which would keep it alive for good. Clearing
            // it breaks that circle but destroys its captures too, so `done` is copied out first.
            auto finish = done;  // this function lets go of itself next
            *step = nullptr;
            if (finish) finish();
            return;
        }
        auto tab = (*tabs)[i];
        auto next = [step, i] {
            // The function may have let go of itself by the time a page answers, so it is tested
            // before the call.
            if (*step) (*step)(i + 1);
        };
        updateFact(*tab);
        if (!passagesOn(tab->url.get()).empty()) return anchor(tab, false, next);
        setPageState(tab->id(), std::nullopt);
        unmark(tab, next);
    };
    (*step)(0);
}

void KeptPassagesModel::updateFacts(const std::string& pageKey) {
    for (const auto& tab : followedTabs(pageKey)) updateFact(*tab);
}

void KeptPassagesModel::updateFact(BrowserTab& tab) {
    auto count = passagesOn(tab.url.get()).size();
    // A count of zero takes the fact away instead of showing a chip that says nothing was kept.
    if (count == 0) return tab.removeAddressFact(AddressChipFact::Kind::keptPassages);
    AddressChipFact fact;
    fact.kind = AddressChipFact::Kind::keptPassages;
    // The fact is tied to the address it was counted for.
    fact.scope = AddressChipFact::Scope::onPage(tab.url.get());
    fact.glyph = {AddressChipFact::Glyph::Type::symbol, "bookmark"};
    fact.label = std::to_string(count) + " kept";
    tab.setAddressFact(fact);
}

// The ids name the tabs that remain; whatever is held for other tabs is dropped.
void KeptPassagesModel::forgetClosedTabs(const std::set<std::string>& ids) {
    std::erase_if(tabs_, [&](const auto& entry) { return !ids.contains(entry.first); });
    std::erase_if(pendingReveal_, [&](const auto& entry) { return !ids.contains(entry.first); });
    auto current = pages.get();
    if (std::erase_if(current, [&](const auto& entry) { return !ids.contains(entry.first); }) > 0) {
        pages.set(std::move(current));
    }
}

void KeptPassagesModel::unmark(const TabPointer& tab, std::function<void()> done) {
    auto page = pageOf ? pageOf(*tab) : nullptr;
    // Without a page there is nothing to clear, but `done` still has to run, as refreshTabs waits
    // for it before taking the next tab.
    if (!page) {
        if (done) done();
        return;
    }
    page->stopKept([done] {
        if (done) done();
    });
}

// Removal with undo, history purges, withholding of sensitive sites, and finding passages.

void KeptPassagesModel::remove(const KeptPassage& passage, std::function<void()> done) {
    auto alive = life_.watch();
    removeIDs({passage.id}, [this, alive, passage, done] {
        if (!alive.isOver() && notifyUndo) {
            // The whole passage is held for the undo, as neither the list nor the store has it any
            // more. The guard covers an undo chosen after the model has ended.
            notifyUndo("Removed a kept passage", alive.guard([this, passage] { restore(passage); }));
        }
        if (done) done();
    });
}

void KeptPassagesModel::removeIDs(const std::set<std::string>& ids, std::function<void()> done) {
    auto finish = [done] {
        if (done) done();
    };
    if (ids.empty()) return finish();
    // Gathered before the passages leave the list, since their pages cannot be looked up
    // afterwards. The name hides the member `pages` in this function.
    std::set<std::string> pages;
    auto list = passages.get();
    for (const auto& passage : list) {
        if (ids.contains(passage.id)) pages.insert(passage.url);
    }
    std::erase_if(list, [&](const KeptPassage& passage) { return ids.contains(passage.id); });
    setPassages(std::move(list));
    if (today.get() && ids.contains(today.get()->id)) today.set(std::nullopt);
    // The store gets the full set, including ids not in the list, so that it also remembers those
    // as removed.
    onStore([ids](KeptPassages& store) { store.remove(ids); },
            [this, pages, finish](const std::string& failure) {
                if (!failure.empty()) storageError.set("Couldn’t remove the passage. " + failure);
                // Counts the pages still being refreshed. With two pages the first brings it to 1
                // and the second to 0, which calls `finish` once. Without pages nothing would
                // count down, hence the direct call.
                auto remaining = std::make_shared<std::size_t>(pages.size());
                if (pages.empty()) return finish();
                for (const auto& page : pages) {
                    refreshTabs(page, [remaining, finish] {
                        if (--*remaining == 0) finish();
                    });
                }
            });
}

void KeptPassagesModel::mergeSynced(std::vector<KeptPassage> putting, const std::set<std::string>& removing) {
    if (putting.empty() && removing.empty()) return;
    std::set<std::string> pages;
    auto list = passages.get();
    // Removals come before additions, here and in the store, so an id present in both sets ends up
    // kept.
    std::erase_if(list, [&](const KeptPassage& passage) {
        if (!removing.contains(passage.id)) return false;
        pages.insert(passage.url);
        return true;
    });
    for (const auto& passage : putting) {
        pages.insert(passage.url);
        auto same =
            std::find_if(list.begin(), list.end(), [&](const KeptPassage& each) { return each.id == passage.id; });
        if (same != list.end()) *same = passage;
        else list.push_back(passage);
    }
    setPassages(std::move(list));
    if (today.get() && removing.contains(today.get()->id)) today.set(std::nullopt);
    onStore(
        [putting = std::move(putting), removing](KeptPassages& store) {
            if (!removing.empty()) store.remove(removing);
            // restore rather than add: it lifts the mark of an earlier removal, which would make
            // add drop the passage.
            for (const auto& passage : putting) store.restore(passage);
        },
        [this, pages](const std::string& failure) {
            if (!failure.empty()) storageError.set("Couldn’t save the passages from your other machines. " + failure);
            // The pages are refreshed after a failure too, because the list in memory has already
            // changed.
            for (const auto& page : pages) refreshTabs(page, [] {});
        });
}

void KeptPassagesModel::restore(const KeptPassage& passage, std::function<void()> done) {
    auto finish = [done] {
        if (done) done();
    };
    for (const auto& existing : passages.get()) {
        if (existing.id == passage.id) return finish();
    }
    // Here the store goes first and the list follows after success, so a failed write leaves
    // nothing to take back.
    onStore([passage](KeptPassages& store) { store.restore(passage); },
            [this, passage, finish](const std::string& failure) {
                if (!failure.empty()) {
                    storageError.set("Couldn’t save the passage. " + failure);
                    return finish();
                }
                // Looked up again because the passage may have come into the list while the store
                // was writing; a second copy would be counted and marked twice.
                for (const auto& existing : passages.get()) {
                    if (existing.id == passage.id) return finish();
                }
                auto list = passages.get();
                // The place does not matter much: setPassages sorts by date, and the front decides
                // just between equal dates.
                list.insert(list.begin(), passage);
                setPassages(std::move(list));
                refreshTabs(passage.url, [this, finish] {
                    // The returned passage may be the one recorded for today, which chooseToday
                    // then shows again.
                    followToday();
                    finish();
                });
            });
}

std::vector<KeptPassage> KeptPassagesModel::passagesIn(const std::set<std::string>& visits,
                                                       Calendar::Interval keptDuring) const {
    std::vector<KeptPassage> out;
    for (const auto& passage : passages.get()) {
        // Both ends of the interval belong to it. Either reason is enough: a passage kept in that
        // time counts without a matching visit, and the other way round.
        bool during = passage.createdAt >= keptDuring.start && passage.createdAt <= keptDuring.end;
        if (during || (passage.visitID && visits.contains(*passage.visitID))) out.push_back(passage);
    }
    return out;
}

void KeptPassagesModel::removePassages(const std::set<std::string>& visits, Calendar::Interval keptDuring,
                                       std::function<void()> done) {
    removeIDs(idsOf(passagesIn(visits, keptDuring)), std::move(done));
}

void KeptPassagesModel::removePassages(std::optional<Date> since, std::function<void()> done) {
    std::set<std::string> ids;
    for (const auto& passage : passages.get()) {
        // Without a date each passage goes; with one, those kept at that moment or later.
        if (!since || passage.createdAt >= *since) ids.insert(passage.id);
    }
    removeIDs(ids, std::move(done));
}

void KeptPassagesModel::removePassagesOfSite(const std::string& site, std::function<void()> done) {
    std::string wanted = unicode::lowercased(site);
    std::set<std::string> ids;
    for (const auto& passage : passages.get()) {
        auto parts = parseAddress(passage.url);
        if (!parts || !parts->host || parts->host->empty()) continue;
        std::string host = unicode::lowercased(*parts->host);
        // The dot keeps to whole labels: for the site a.b the host x.a.b matches, while xa.b does
        // not.
        if (host == wanted || host.ends_with("." + wanted)) ids.insert(passage.id);
    }
    removeIDs(ids, std::move(done));
}

void KeptPassagesModel::withhold(const SiteOrigin& origin) {
    std::vector<KeptPassage> copies;
    auto list = passages.get();
    for (auto& passage : list) {
        // Passages from before this run keep their place; a site flagged now affects those kept
        // since the model was made.
        if (passage.isSensitive() || passage.createdAt < sessionStart_) continue;
        auto site = SiteOrigin::fromURL(passage.url);
        if (!site || *site != origin) continue;
        passage.sensitive = true;
        copies.push_back(passage);
    }
    if (copies.empty()) return;
    setPassages(std::move(list));
    // A passage that has just become sensitive must not stay on show as today's.
    if (today.get() && idsOf(copies).contains(today.get()->id)) today.set(std::nullopt);
    // The changed flag gives the passage another file key, so update writes it to the withheld
    // folder and then takes it out of the month's library file.
    onStore([copies](KeptPassages& store) { store.update(copies); },
            [this](const std::string& failure) {
                if (!failure.empty()) storageError.set("Couldn’t move passages from a sign-in page. " + failure);
            });
}

std::vector<KeptPassage> KeptPassagesModel::passagesOn(const std::string& address) const {
    if (address.empty()) return {};
    // The address is brought to the same form as the stored key. The result is a copy, so it stays
    // valid when setPassages rebuilds the index.
    auto found = byURL_.find(KeptPassages::normalizedURL(address));
    return found == byURL_.end() ? std::vector<KeptPassage>{} : found->second;
}

std::vector<KeptPassage> KeptPassagesModel::passagesForVisit(const std::string& visitID) const {
    auto found = byVisit_.find(visitID);
    return found == byVisit_.end() ? std::vector<KeptPassage>{} : found->second;
}

std::vector<KeptPassage> KeptPassagesModel::search(const std::string& query) const {
    std::vector<std::string> terms;
    for (const auto& term : HistoryDayLayout::terms(query)) terms.push_back(unicode::lowercased(term));
    // A query without terms finds nothing, rather than the whole list.
    if (terms.empty()) return {};
    std::vector<std::pair<int, KeptPassage>> hits;
    for (const auto& passage : passages.get()) {
        if (int count = matches(passage, terms); count > 0) hits.emplace_back(count, passage);
    }
    std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
        // More matching terms come first, whatever the date: an old passage with both of two terms
        // stands above a new one with a single term. Equal counts go newest first.
        if (a.first != b.first) return a.first > b.first;
        return a.second.createdAt > b.second.createdAt;
    });
    std::vector<KeptPassage> out;
    for (auto& [count, passage] : hits) out.push_back(std::move(passage));
    return out;
}

std::optional<KeptPassage> KeptPassagesModel::excerpt(const HistoryVisit& visit,
                                                      const std::vector<std::string>& terms) const {
    // Prefers passages kept during the visit. When there are none, the visit's id is tried as the
    // id of a passage itself.
    auto candidates = passagesForVisit(visit.id);
    if (candidates.empty()) {
        for (const auto& passage : passages.get()) {
            if (passage.id == visit.id) candidates.push_back(passage);
        }
    }
    std::vector<std::string> lowered;
    for (const auto& term : terms) lowered.push_back(unicode::lowercased(term));
    std::optional<KeptPassage> best;
    // Starting below zero lets the first candidate win even with no matching term, so `best` is
    // filled before the date comparison reads it. Among equal counts the newest wins.
    int bestCount = -1;
    for (const auto& candidate : candidates) {
        int count = matches(candidate, lowered);
        if (count > bestCount || (count == bestCount && candidate.createdAt > best->createdAt)) {
            best = candidate;
            bestCount = count;
        }
    }
    return best;
}

}  // namespace vesk
