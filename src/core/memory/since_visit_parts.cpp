/*
 * Finds the new parts of a tab's page, has the page paint them and scrolls from one to the next.
 * Both go and setHighlightAll paint through paintFresh, which asks the page for its luminance,
 * gets the script's arguments from locateArguments and passes on the count the page answers. These
 * steps are asynchronous, so callbacks check the lifetime watch before they touch members, and
 * look the tab's state up again before they write it. A timer per tab in tints_ ends the brief
 * tint.
 */
#include "core/memory/since_visit_parts.h"

#include <algorithm>

namespace vesk {
namespace {

// Null for a missing name as well as for one that is not listed; locateArguments then sends an
// empty selector and attribute.
const ThreadSite* siteNamed(const std::optional<std::string>& name) {
    if (!name) return nullptr;
    for (const auto& site : thread_sites::all()) {
        if (site.name == *name) return &site;
    }
    return nullptr;
}

}  // namespace

// The base alpha is scaled, not replaced: 0.5 becomes 0.11 on a dark page and 0.06 on a light one.
// The built-in blues serve only when no colour function is set.
MemoryStyle SinceVisitParts::tint(bool darkPage, const std::function<VeskRGBA(bool)>& colour) {
    VeskRGBA base = colour ? colour(darkPage) : (darkPage ? VeskRGBA::hex(0x9CC6EE) : VeskRGBA::hex(0x2A62A6));
    MemoryStyle style;
    style.background = VeskRGBA{base.red, base.green, base.blue, base.alpha * (darkPage ? 0.22 : 0.12)};
    style.underlineThickness = 2;
    style.underlineOffset = 3;
    return style;
}

// Replies are found by id; blocks by their positions in a fresh scan of the page as it is now.
void SinceVisitParts::locateArguments(const SincePageState& state, const std::shared_ptr<MemoryPage>& page,
                                      std::function<void(std::optional<Json>)> done) {
    const ThreadSite* site = siteNamed(state.siteName);
    Json arguments{{"newUnits", state.change.newUnits},
                   {"unitSelector", site ? site->selector : ""},
                   {"unitAttribute", site ? site->attribute : ""},
                   {"newIndexes", Json::array()}};
    // Reply ids need no scan, so they are answered at once, inside this call, with newIndexes left
    // empty.
    if (!state.change.newUnits.empty()) return done(arguments);
    auto alive = life_.watch();
    // The blocks are copied into the callback because the caller's state may have changed or gone
    // by the time the scan answers.
    page->scan("", "", [alive, arguments, blocks = state.change.newBlocks, done](std::optional<Json> answer, auto error) mutable {
        auto scan = !alive.isOver() && !error && answer ? PageScan::fromScript(*answer) : std::nullopt;
        if (!scan) return done(std::nullopt);
        // Blocks are matched by value, so repeats all count: new block B on a page scanned as A,
        // B, C, B gives indexes 1 and 3. No match gives an empty list, which is still an answer
        // and not nullopt.
        for (std::size_t i = 0; i < scan->blocks.size(); ++i) {
            if (std::find(blocks.begin(), blocks.end(), scan->blocks[i]) != blocks.end()) arguments["newIndexes"].push_back(i);
        }
        done(arguments);
    });
}

void SinceVisitParts::paintFresh(const TabPointer& tab, std::function<void(std::optional<int>)> done) {
    auto state = uses_.pages.get().find(tab->id());
    auto page = pageOf(*tab);
    if (state == uses_.pages.get().end() || !page) return done(std::nullopt);
    // A copy, since the map entry may be replaced or erased while the page works out its
    // luminance.
    SincePageState copy = state->second;
    auto alive = life_.watch();
    page->luminance([this, alive, page, copy, done](std::optional<double> luminance) {
        if (alive.isOver()) return done(std::nullopt);
        // An unknown luminance counts as 1.0, a light page; exactly 0.2 is light too.
        bool dark = luminance.value_or(1.0) < 0.2;
        locateArguments(copy, page, [this, alive, page, dark, done](std::optional<Json> arguments) {
            if (alive.isOver() || !arguments) return done(std::nullopt);
            page->paintFresh(*arguments, tint(dark, uses_.freshColour), done);
        });
    });
}

void SinceVisitParts::go(const TabPointer& tab, Target target, std::function<void()> done) {
    auto finish = [done] {
        if (done) done();
    };
    auto entry = uses_.pages.get().find(tab->id());
    if (entry == uses_.pages.get().end()) return finish();
    // Kept to compare after painting: if the tab has moved to another address meanwhile, the count
    // belongs to the old page and must not be written into the new page's state.
    std::string url = entry->second.url;
    auto alive = life_.watch();
    paintFresh(tab, [this, alive, tab, url, target, finish](std::optional<int> count) {
        if (alive.isOver() || !count || *count < 1) return finish();
        auto found = uses_.pages.get().find(tab->id());
        if (found == uses_.pages.get().end() || found->second.url != url) return finish();
        SincePageState state = found->second;
        // Without a cursor every target starts at part 0. With 3 parts, next from 2 stays at 2,
        // and previous from 0 stays at 0, so there is no wrapping round.
        int index = 0;
        if (target == Target::next && state.cursor) index = std::min(*state.cursor + 1, *count - 1);
        if (target == Target::previous && state.cursor) index = std::max(*state.cursor - 1, 0);
        state.cursor = index;
        state.partCount = *count;
        bool brief = !state.highlightAll;
        if (brief) state.tinting = true;
        setState(tab->id(), state);
        if (brief) startTint(tab);
        auto page = pageOf(*tab);
        if (!page) return finish();
        // The flag is true when no reduceMotion function is set or when it answers false.
        page->scrollToPart(index, !(uses_.reduceMotion && uses_.reduceMotion()), finish);
    });
}

// The brief tint goes again after `tintDuration`, unless every part is highlighted by then.
void SinceVisitParts::startTint(const TabPointer& tab) {
    auto& timer = tints_[tab->id()];
    if (!timer) timer = std::make_unique<OwnedTimer>();
    auto alive = life_.watch();
    // Held weakly so that a waiting timer does not keep a closed tab alive.
    std::weak_ptr<BrowserTab> weak = tab;
    timer->once(uses_.tintDuration, [this, alive, weak] {
        auto live = weak.lock();
        if (alive.isOver() || !live) return;
        auto entry = uses_.pages.get().find(live->id());
        // Checked when the timer fires, since highlighting may have been switched on during the
        // wait.
        if (entry == uses_.pages.get().end() || entry->second.highlightAll) return;
        // Reads the state afresh because the cursor may have moved while the page was clearing;
        // writing back the older copy would undo that.
        auto untint = [this, alive, weak] {
            auto shown = weak.lock();
            if (alive.isOver() || !shown) return;
            auto current = uses_.pages.get().find(shown->id());
            if (current == uses_.pages.get().end()) return;
            SincePageState updated = current->second;
            updated.tinting = false;
            setState(shown->id(), updated);
        };
        auto page = pageOf(*live);
        if (!page) return untint();
        page->clearFresh(untint);
    });
}

void SinceVisitParts::setHighlightAll(bool on, const TabPointer& tab, std::function<void()> done) {
    auto finish = [done] {
        if (done) done();
    };
    auto found = uses_.pages.get().find(tab->id());
    if (found == uses_.pages.get().end()) return finish();
    SincePageState state = found->second;
    state.highlightAll = on;
    setState(tab->id(), state);
    // Dropped in both directions: when switching on, the old timer has nothing left to end, and
    // when switching off, the marks are cleared below without waiting for it.
    tints_.erase(tab->id());
    auto alive = life_.watch();
    if (on) {
        return paintFresh(tab, [this, alive, tab, finish](std::optional<int> count) {
            if (alive.isOver()) return finish();
            // A failed paint leaves partCount as it was, and finish still runs.
            if (auto current = uses_.pages.get().find(tab->id()); count && current != uses_.pages.get().end()) {
                SincePageState updated = current->second;
                updated.partCount = *count;
                setState(tab->id(), updated);
            }
            finish();
        });
    }
    auto untint = [this, alive, tab, finish] {
        if (alive.isOver()) return finish();
        if (auto current = uses_.pages.get().find(tab->id()); current != uses_.pages.get().end()) {
            SincePageState updated = current->second;
            updated.tinting = false;
            setState(tab->id(), updated);
        }
        finish();
    };
    auto page = pageOf(*tab);
    if (!page) return untint();
    page->clearFresh(untint);
}

// Replaces the whole entry and would create one for an unknown tab, so callers look the tab up
// first and change a copy of what they find.
void SinceVisitParts::setState(const std::string& tabID, const SincePageState& state) {
    uses_.pages.update([&](auto& all) { all[tabID] = state; });
}

}  // namespace vesk
