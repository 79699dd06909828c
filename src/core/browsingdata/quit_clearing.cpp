#include "core/browsingdata/quit_clearing.h"

#include "core/base/main_loop.h"
#include "core/browser/browser_session.h"
#include "core/files/preferences.h"

namespace vesk::quit_clearing {
namespace {

void forgetBackLists(std::vector<SavedTab>& tabs) {
    for (auto& tab : tabs) tab.sessionState.reset();
}

}  // namespace

BrowsingDataKinds chosenKinds(const Preferences& preferences) {
    return BrowsingDataKinds{preferences.get<int>(kindsKey, defaultKinds)};
}

std::optional<BrowsingDataKinds> kindsToClear(const Preferences& preferences) {
    if (!preferences.get<bool>(enabledKey, false)) return std::nullopt;
    auto kinds = chosenKinds(preferences);
    if (kinds.rawValue == 0) return std::nullopt;
    return kinds;
}

bool clearNow(BrowsingDataCleaner& cleaner, const Preferences& preferences, int timeoutMs) {
    auto kinds = kindsToClear(preferences);
    if (!kinds) return true;
    // A clear the user started in Settings may still run: it ends first.
    main_loop::runUntil([&] { return !cleaner.isClearing.get(); }, timeoutMs);
    // The engine may still be writing what it received before the first pass: a second one takes it.
    for (int pass = 0; pass < 2; ++pass) {
        bool done = false;
        if (!cleaner.clear(*kinds, BrowsingDataRange::allTime,
                           [&done](const BrowsingDataClearResult&) { done = true; })) {
            return false;
        }
        if (!main_loop::runUntil([&] { return done; }, timeoutMs)) return false;
    }
    return true;
}

std::vector<SavedWindow> windowsToReopen(std::vector<SavedWindow> windows, bool reopensTabs) {
    if (!reopensTabs) return {};
    for (auto& window : windows) forgetBackLists(window.tabs);
    return windows;
}

void trimSession(BrowserSession& session, const Preferences& preferences) {
    auto kinds = kindsToClear(preferences);
    if (!kinds || !kinds->contains(BrowsingDataKinds::history)) return;
    bool reopens = preferences.get<bool>(reopensTabsKey, true);
    session.windows = [windows = session.windows, reopens] { return windowsToReopen(windows(), reopens); };
    session.closedWindow = [] { return std::optional<SavedWindow>{}; };
    auto folded = session.folded.get();
    for (auto& group : folded) forgetBackLists(group.tabs);
    session.folded.set(std::move(folded));
}

}  // namespace vesk::quit_clearing
