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

}  // namespace vesk::quit_clearing
