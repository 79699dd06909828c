// Following the tabs of normal windows: counting, painting and finding kept passages in them.
#include "core/memory/kept_passages_model.h"

#include <algorithm>

#include "core/base/main_loop.h"

namespace vesk {
namespace {

// Calls `done` when there is one.
std::function<void()> finisher(std::function<void()> done) {
    return [done = std::move(done)] {
        if (done) done();
    };
}

}  // namespace

// Private tabs and tabs owned by an agent are left out; `attach` and `handle` both ask here before
// they record a tab.
bool KeptPassagesModel::followed(const BrowserTab& tab) const { return !tab.isPrivate && !tab.agentOwner; }

void KeptPassagesModel::follow(const TabPointer& tab) {
    auto& entry = tabs_[tab->id()];
    if (entry.expired()) entry = tab;
}

// Expects `pageKey` in the form `KeptPassages::normalizedURL` gives, since each tab's address is
// normalized before the comparison. Tabs that no longer exist are passed over.
std::vector<TabPointer> KeptPassagesModel::followedTabs(const std::string& pageKey) const {
    std::vector<TabPointer> out;
    for (const auto& [id, weak] : tabs_) {
        if (auto tab = weak.lock(); tab && KeptPassages::normalizedURL(tab->url.get()) == pageKey) out.push_back(tab);
    }
    return out;
}

// Keeps the order of `list`, because the page answers with indexes into this array and `idsAt`
// turns them back into ids with the same list.
Json KeptPassagesModel::quotesOf(const std::vector<KeptPassage>& list) const {
    Json quotes = Json::array();
    for (const auto& passage : list) {
        quotes.push_back(PageQuote{passage.quote, passage.prefix, passage.suffix, passage.start, passage.end}.argument());
    }
    return quotes;
}

// For a list with ids a, b and c, the indexes 0, 2 and 7 give a and c: an index outside the list,
// negative ones included, is dropped.
std::vector<std::string> KeptPassagesModel::idsAt(const std::vector<int>& indexes, const std::vector<KeptPassage>& list) const {
    std::vector<std::string> ids;
    for (int index : indexes) {
        if (index >= 0 && static_cast<std::size_t>(index) < list.size()) ids.push_back(list[index].id);
    }
    return ids;
}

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

// Takes browsers in normal mode alone. The callbacks capture `this`, so they go through
// `life_.guard`. Tabs already open are recorded here, as their earlier events came before the
// connection.
void KeptPassagesModel::attach(const std::shared_ptr<BrowserModel>& browser) {
    if (!browser || browser->mode() != BrowsingMode::normal) return;
    observations_ += browser->pageEvents.connect(
        life_.guard([this](const TabPointer& tab, PageEvent event) { handle(event, tab); }));
    browser->keepPassage = life_.guard([this](const TabPointer& tab) { keep(tab); });
    for (const auto& tab : browser->tabs.get()) {
        if (!followed(*tab)) continue;
        tabs_[tab->id()] = tab;
        updateFact(*tab);
    }
}

void KeptPassagesModel::handle(PageEvent event, const TabPointer& tab) {
    if (!tab || !followed(*tab)) return;
    follow(tab);
    switch (event) {
    case PageEvent::committed:
        // The new document has no marks yet, so the old found and missing lists go at once;
        // painting waits for `finished`.
        setPageState(tab->id(), std::nullopt);
        updateFact(*tab);
        break;
    case PageEvent::finished: pageChanged(tab, true); break;
    case PageEvent::sameDocument:
        // The address changed within the same document, so older marks may still be there: they
        // are repainted for the new address or, if it has no passages, taken away.
        if (!passagesOn(tab->url.get()).empty()) {
            pageChanged(tab, true);
        } else if (pages.get().contains(tab->id())) {
            setPageState(tab->id(), std::nullopt);
            updateFact(*tab);
            unmark(tab);
        }
        break;
    case PageEvent::scrollEnded: break;
    }
}

void KeptPassagesModel::pageChanged(const TabPointer& tab, bool paint) {
    updateFact(*tab);
    if (!paint) return;
    if (!passagesOn(tab->url.get()).empty() && pageOf && pageOf(*tab)) anchor(tab, true);
}

// A luminance under 0.2 counts as dark, and an unknown one as light. With an opaque ink the tint
// gets alpha 0.05 and the underline 0.45 on dark or 0.35 on light pages.
MemoryStyle KeptPassagesModel::style(std::optional<double> luminance) const {
    bool dark = luminance && *luminance < 0.2;
    VeskRGBA colour = ink ? ink(dark) : (dark ? VeskRGBA::hex(0xF2EDE4) : VeskRGBA::hex(0x1F1B16));
    MemoryStyle out;
    out.background = VeskRGBA{colour.red, colour.green, colour.blue, colour.alpha * 0.05};
    out.underline = VeskRGBA{colour.red, colour.green, colour.blue, colour.alpha * (dark ? 0.45 : 0.35)};
    out.underlineThickness = 2.0;
    out.underlineOffset = 3.0;
    return out;
}

// Takes the address together with its passages, so that callers can later tell whether the tab has
// moved on. Empty when there is no page or no passage.
std::optional<KeptPassagesModel::KeptOnPage> KeptPassagesModel::keptOn(const TabPointer& tab) const {
    KeptOnPage kept{nullptr, tab->url.get(), {}};
    kept.list = passagesOn(kept.address);
    kept.page = pageOf ? pageOf(*tab) : nullptr;
    if (!kept.page || kept.list.empty()) return std::nullopt;
    return kept;
}

// Asks the page which quotes it contains. `done` runs on each path out, and a failed answer or a
// changed address leaves the tab's state as it was.
void KeptPassagesModel::check(const TabPointer& tab, std::function<void()> done) {
    auto finish = finisher(std::move(done));
    auto kept = keptOn(tab);
    if (!kept) return finish();
    auto alive = life_.watch();
    auto [page, address, list] = std::move(*kept);
    page->keptCheck(quotesOf(list), [this, alive, tab, address, list, finish](std::optional<Json> answer, auto error) {
        if (alive.isOver() || error || !answer || !answer->is_object() || tab->url.get() != address) return finish();
        auto indexes = [&](const char* key) {
            std::vector<int> out;
            for (const auto& item : json::array(*answer, key)) {
                if (item.is_number()) out.push_back(static_cast<int>(item.get<double>()));
            }
            return out;
        };
        setPageState(tab->id(), PageState{address, idsAt(indexes("found"), list), idsAt(indexes("missing"), list)});
        finish();
    });
}

// Reads the luminance first because the style depends on it, then paints, stores the result and
// serves a waiting reveal. The captured list keeps the returned indexes valid even if the passages
// change in between.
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
                             if (alive.isOver() || !marking || tab->url.get() != address) return finish();
                             auto found = idsAt(marking->found, list);
                             setPageState(tab->id(), PageState{address, found, idsAt(marking->missing, list)});
                             // A reveal is served once: the entry is erased even if its passage
                             // was not found. When painting fails earlier, it stays for the next
                             // `anchor` of this tab.
                             auto pending = pendingReveal_.find(tab->id());
                             if (pending == pendingReveal_.end()) return finish();
                             std::string wanted = pending->second;
                             pendingReveal_.erase(pending);
                             auto at = std::find(found.begin(), found.end(), wanted);
                             if (at == found.end()) return finish();
                             // The index counts found passages, not those sent. If a, b and c were
                             // sent and a and c found, c is revealed at 1.
                             page->revealKept(static_cast<int>(at - found.begin()), [finish](bool) { finish(); });
                         });
    });
}

// Scrolls at once when the tab's state lists the passage as found. Otherwise the wish is stored
// before `anchor`, which looks for it after painting.
void KeptPassagesModel::goTo(const KeptPassage& passage, const TabPointer& tab, std::function<void()> done) {
    auto page = pageOf ? pageOf(*tab) : nullptr;
    if (!page) {
        if (done) done();
        return;
    }
    auto state = pages.get().find(tab->id());
    if (state != pages.get().end()) {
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

// Stores the wish before navigating, as the `finished` event of a followed tab leads through
// `handle` and `pageChanged` to `anchor`, which picks it up.
void KeptPassagesModel::open(const KeptPassage& passage, const TabPointer& tab) {
    tabs_[tab->id()] = tab;
    pendingReveal_[tab->id()] = passage.id;
    tab->navigate(passage.url);
}

// Works through the tabs one after another: each tab's completion calls `step` with the next
// index, and with three tabs index 3 ends the run and calls `done`. `done` also runs when `alive`
// is over.
void KeptPassagesModel::refreshTabs(const std::string& pageKey, std::function<void()> done) {
    auto tabs = std::make_shared<std::vector<TabPointer>>(followedTabs(pageKey));
    auto step = std::make_shared<std::function<void(std::size_t)>>();
    auto alive = life_.watch();
    *step = [this, alive, tabs, step, done](std::size_t i) {
        if (alive.isOver() || i >= tabs->size()) {
            auto finish = done;  // this function lets go of itself next
            *step = nullptr;
            if (finish) finish();
            return;
        }
        auto tab = (*tabs)[i];
        auto next = [step, i] {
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
    if (count == 0) return tab.removeAddressFact(AddressChipFact::Kind::keptPassages);
    AddressChipFact fact;
    fact.kind = AddressChipFact::Kind::keptPassages;
    fact.scope = AddressChipFact::Scope::onPage(tab.url.get());
    fact.glyph = {AddressChipFact::Glyph::Type::symbol, "bookmark"};
    fact.label = std::to_string(count) + " kept";
    tab.setAddressFact(fact);
}

// `ids` names the tabs to keep; entries for other tabs are erased from all three maps. `pages` is
// set again only if one was erased from it.
void KeptPassagesModel::forgetClosedTabs(const std::set<std::string>& ids) {
    std::erase_if(tabs_, [&](const auto& entry) { return !ids.contains(entry.first); });
    std::erase_if(pendingReveal_, [&](const auto& entry) { return !ids.contains(entry.first); });
    auto current = pages.get();
    if (std::erase_if(current, [&](const auto& entry) { return !ids.contains(entry.first); }) > 0) {
        pages.set(std::move(current));
    }
}

// Calls `done` even without a page, so a `refreshTabs` run goes on to its next tab.
void KeptPassagesModel::unmark(const TabPointer& tab, std::function<void()> done) {
    auto page = pageOf ? pageOf(*tab) : nullptr;
    if (!page) {
        if (done) done();
        return;
    }
    page->stopKept([done] {
        if (done) done();
    });
}

}  // namespace vesk
