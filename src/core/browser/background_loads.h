#pragma once
// Background tabs opened in a burst start their loads in order, a few at a time while the tab the
// user looks at is loading, so it is not slowed by the rest, and all at once when it has loaded, as
// fast as the engine takes them: while the shown tab loads, the next one starts when a running one
// finishes, fails or has run for the time limit, or when a tab leaves the queue. While the shown
// tab's page has not answered yet, none start: its request goes out first, and the waiting tabs'
// pages are made meanwhile, one a turn, so that each start is its load alone (a page its maker does
// not make ahead is made when its load starts): the first few at once, enough to fill the shown
// page's web process and start the next beside it, the rest when idle. Starts that together take
// longer than `kStartsATurn` go on after the window's next frame, so a page that has just loaded is
// drawn while the rest start.

#include <chrono>
#include <cstddef>
#include <deque>
#include <limits>
#include <list>
#include <memory>
#include <optional>
#include <set>

#include <sigc++/connection.h>

#include "core/base/lifetime.h"
#include "core/base/timer.h"
#include "core/browser/process_groups.h"

namespace vesk {

class BrowserTab;

class BackgroundLoads {
public:
    static constexpr std::size_t kRunningWhileShownLoads = 4;
    static constexpr std::chrono::milliseconds kTimeLimit{4000};
    // Main-thread time the starts of one turn may take before the rest wait for a frame.
    static constexpr std::chrono::milliseconds kStartsATurn{8};
    // Loads at once when the shown tab is not loading, by default every waiting one.
    static constexpr std::size_t kEveryLoad = std::numeric_limits<std::size_t>::max();
    // A browser window's pages made at once while the hold lasts: the shown page's process takes
    // all but the last, which starts the next process.
    static constexpr std::size_t kMadeAtOnce = ProcessGroups::kPagesAPiece;

    // `madeAtOnce`: how many waiting tabs' pages a hold makes on the coming turns, at default
    // priority, before it makes the rest when idle.
    explicit BackgroundLoads(std::chrono::milliseconds timeLimit = kTimeLimit, std::size_t runningAtOnce = kEveryLoad,
                             std::size_t madeAtOnce = 0)
        : timeLimit_(timeLimit), runningAtOnce_(runningAtOnce), madeAtOnce_(madeAtOnce) {}
    BackgroundLoads(const BackgroundLoads&) = delete;
    BackgroundLoads& operator=(const BackgroundLoads&) = delete;
    ~BackgroundLoads();

    // The tab's waiting load (`BrowserTab::loadLater`) starts now when there is room, else in turn.
    void add(const std::shared_ptr<BrowserTab>& tab);
    // Holds every start until the shown tab's page answers (commits or fails), stops loading, or
    // the time limit passes; then runs few at once until it stops loading. Does nothing for a tab
    // with no request out.
    void holdFor(const std::shared_ptr<BrowserTab>& shown);
    bool isHeld() const { return held_.has_value(); }
    std::size_t running() const { return running_.size(); }
    std::size_t waiting() const { return waiting_.size(); }

private:
    struct Running {
        std::weak_ptr<BrowserTab> tab;
        Subscriptions watch;
        OwnedTimer limit;
        bool begun = false;
    };
    void startNext();
    std::size_t bound() const;
    void start(const std::shared_ptr<BrowserTab>& tab);
    void finish(Running* entry);
    void release();
    // Makes the page of the next waiting tab that has none while the hold lasts, one a turn: the
    // first `madeAtOnce_` at default priority, the rest when idle.
    void prepareWhileHeld();
    bool prepareNext();
    bool prepare(const std::shared_ptr<BrowserTab>& tab);

    struct Hold {
        Subscriptions answers;  // a commit or a stop
        OwnedTimer limit;
    };

    std::chrono::milliseconds timeLimit_;
    std::size_t runningAtOnce_;
    std::size_t madeAtOnce_;
    std::weak_ptr<BrowserTab> shown_;
    Subscriptions shownLoading_;
    std::deque<std::weak_ptr<BrowserTab>> waiting_;
    std::list<Running> running_;
    std::optional<Hold> held_;
    unsigned holds_ = 0;
    sigc::connection preparing_;
    sigc::connection startingLater_;  // the starts left for after a frame
    // Made ahead, or not, in this hold; by owner, so a tab made where a freed one was is not taken for it.
    std::set<std::weak_ptr<BrowserTab>, std::owner_less<>> tried_;
    Lifetime life_;
};

}  // namespace vesk
