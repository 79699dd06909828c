#include "core/browsingdata/quit_clearing.h"

#include "core/base/main_loop.h"
#include "core/files/preferences.h"

namespace vesk::quit_clearing {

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
    bool done = false;
    // A clear the user started in Settings may still run: it ends first.
    main_loop::runUntil([&] { return !cleaner.isClearing.get(); }, timeoutMs);
    if (!cleaner.clear(*kinds, BrowsingDataRange::allTime, [&done](const BrowsingDataClearResult&) { done = true; })) {
        return false;
    }
    return main_loop::runUntil([&] { return done; }, timeoutMs);
}

}  // namespace vesk::quit_clearing
