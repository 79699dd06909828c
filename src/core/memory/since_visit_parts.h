#pragma once
// Going to and painting the new parts of a tab's page: found by reply id on discussion sites and
// by block position elsewhere, tinted for the page's background, and untinted again after a few
// seconds unless every new part stays highlighted. Writes where the user is into the owner's page
// states. Main loop only.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/base/timer.h"
#include "core/browser/browser_tab.h"
#include "core/memory/memory_page.h"
#include "core/memory/since_page_state.h"

namespace vesk {

class SinceVisitParts {
public:
    enum class Target { first, next, previous };
    using Pages = Published<std::map<std::string, SincePageState>>;

    // What the parts use of their owner, each read at each use.
    struct Uses {
        Pages& pages;
        const std::function<std::shared_ptr<MemoryPage>(BrowserTab&)>& pageOf;
        // The design's focus colour for a dark or a light page.
        const std::function<VeskRGBA(bool dark)>& freshColour;
        const std::function<bool()>& reduceMotion;
        const std::chrono::milliseconds& tintDuration;
    };

    explicit SinceVisitParts(Uses uses) : uses_(uses) {}
    SinceVisitParts(const SinceVisitParts&) = delete;
    SinceVisitParts& operator=(const SinceVisitParts&) = delete;

    static MemoryStyle tint(bool darkPage, const std::function<VeskRGBA(bool)>& colour);
    // The page script's arguments that find the state's new parts on the page as it is now.
    void locateArguments(const SincePageState& state, const std::shared_ptr<MemoryPage>& page,
                         std::function<void(std::optional<Json>)> done);

    // `done` runs when the step ended.
    void go(const TabPointer& tab, Target target, std::function<void()> done = {});
    void setHighlightAll(bool on, const TabPointer& tab, std::function<void()> done = {});
    // The tab's brief tint stays as it is.
    void stopTint(const std::string& tabID) { tints_.erase(tabID); }
    void stopTints() { tints_.clear(); }

private:
    void paintFresh(const TabPointer& tab, std::function<void(std::optional<int>)> done);
    void startTint(const TabPointer& tab);
    void setState(const std::string& tabID, const SincePageState& state);
    std::shared_ptr<MemoryPage> pageOf(BrowserTab& tab) const { return uses_.pageOf ? uses_.pageOf(tab) : nullptr; }

    Uses uses_;
    std::map<std::string, std::unique_ptr<OwnedTimer>> tints_;
    Lifetime life_;
};

}  // namespace vesk
