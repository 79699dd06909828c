#pragma once
// What is new on a page since the user's earlier read: each page of a normal window is scanned a
// second after it loads (and once more after its first ended scroll), saved as a version, and
// compared with the stored version at least six hours older; a tab whose page holds enough new
// material gets a page state and a fact on the address chip. Also an agent's one-sentence summary
// of the new parts, the sites where the notice is off, and the removal of versions with history.
// Going to and painting the new parts is `SinceVisitParts`, the seconds each version stays on
// screen `SinceScreenTime`, and the notice's words `SinceWording`.

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sigc++/connection.h>

#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/base/timer.h"
#include "core/browser/browser_model.h"
#include "core/history/history_model.h"
#include "core/intelligence/intelligence_availability.h"
#include "core/intelligence/intelligence_service.h"
#include "core/intelligence/model_input_filter.h"
#include "core/memory/memory_page.h"
#include "core/memory/page_fingerprints.h"
#include "core/memory/since_page_state.h"
#include "core/memory/since_screen_time.h"
#include "core/memory/since_visit_parts.h"
#include "core/memory/since_wording.h"
#include "core/memory/store_worker.h"
#include "core/wording/calendar.h"

namespace vesk {

class SinceVisitModel {
public:
    using SummaryState = SinceSummaryState;
    using PageState = SincePageState;
    using Target = SinceVisitParts::Target;
    using LastRead = SinceWording::LastRead;
    // Answers kept per page version and change; the oldest go first beyond this.
    static constexpr std::size_t kSummaryCacheLimit = 64;

    SinceVisitModel(std::unique_ptr<PageFingerprints> store, ModelInputFilter& inputFilter, Calendar calendar,
                    std::function<Date()> now = vesk::now);
    ~SinceVisitModel();
    SinceVisitModel(const SinceVisitModel&) = delete;
    SinceVisitModel& operator=(const SinceVisitModel&) = delete;

    Published<std::map<std::string, PageState>> pages;
    Published<bool> activeHasNewParts{false};
    Published<std::vector<std::string>> dismissedSites;
    Published<std::optional<std::string>> storageError;

    HistoryModel* history = nullptr;
    std::function<std::shared_ptr<MemoryPage>(BrowserTab&)> pageOf;
    // Whether a chip label fits the chip (the view layer measures it); the long form when none.
    std::function<bool(const std::string& label)> labelFits;
    std::chrono::milliseconds readDelay{1000};
    std::chrono::milliseconds tintDuration{4000};
    bool readsLocalPages = false;
    // The design's focus colour for a dark or a light page (the tint of new parts).
    std::function<VeskRGBA(bool dark)> freshColour;
    // Whether the system asks for reduced motion (jumps then scroll without animation).
    std::function<bool()> reduceMotion;
    // The agent that writes summaries; none: every summary fails.
    IntelligenceClient* client = nullptr;
    // Whether an agent can answer now; ready until the workspace installs one.
    std::function<IntelligenceAvailability()> availability;
    // Warms the agent before a summary is asked.
    std::function<void()> prewarm;
    // Opens the history surface at a day, marking a visit.
    std::function<void(Date day, std::optional<std::string> visitID)> openHistoryDay;
    // Shows a notice with an undo button.
    std::function<void(const std::string& text, std::function<void()> undo)> notifyUndo;

    // Loads the sites where the notice is off and reads the open pages; once. `done` runs when
    // that load has finished, also for a call made while it runs.
    void start(std::function<void()> done = {});
    void attach(const std::shared_ptr<BrowserModel>& browser);
    void detach(const std::shared_ptr<BrowserModel>& browser);
    void focus(const std::shared_ptr<BrowserModel>& browser);
    void handle(PageEvent event, const TabPointer& tab);
    void shutdown();

    bool mayRead(const BrowserTab& tab) const;
    void read(const TabPointer& tab, std::chrono::milliseconds delay);
    // One read of the tab's page; `done` runs when it ended, whatever the outcome.
    void fingerprint(const TabPointer& tab, std::function<void()> done = {});
    // Forgets what is known of the tab's page; its on-screen seconds are written when kept.
    void leavePage(BrowserTab& tab, bool keepScreenTime = true);
    void updateActive();

    // Going to and painting the new parts; `done` runs when the step ended.
    void go(const TabPointer& tab, Target target, std::function<void()> done = {}) {
        parts_.go(tab, target, std::move(done));
    }
    void setHighlightAll(bool on, const TabPointer& tab, std::function<void()> done = {}) {
        parts_.setHighlightAll(on, tab, std::move(done));
    }
    // Next (step 1) or previous (step -1) new part of the current window's active tab.
    void stepActive(int step);
    static MemoryStyle tint(bool darkPage, const std::function<VeskRGBA(bool)>& colour) {
        return SinceVisitParts::tint(darkPage, colour);
    }

    // The summary: asked when the section opens, again after a failure.
    void popoverOpened(const TabPointer& tab);
    void retrySummary(const TabPointer& tab);

    // Turning the notice off and on for a site: one write chain, the latest list wins.
    void dismiss(const std::string& site, std::function<void()> done = {});
    void undismiss(const std::string& site, std::function<void()> done = {});

    // Removal with history.
    void removeVersions(std::optional<Date> since, std::function<void()> done = {});
    void removeVersionsBefore(Date cutoff, std::function<void()> done = {});
    void removeVersions(const std::set<std::string>& visits, Calendar::Interval during, std::function<void()> done = {});
    void removePages(const std::string& site, std::function<void()> done = {});

    // Wording.
    static std::string when(Date date, Date now, const Calendar& calendar) {
        return SinceWording::when(date, now, calendar);
    }
    std::string label(const SinceChange& change) const { return wording_.label(change, labelFits); }
    std::string eyebrow(const SinceChange& change) const { return wording_.eyebrow(change); }
    static std::string countText(const SinceChange& change) { return SinceWording::countText(change); }
    LastRead lastRead(const SinceChange& change) const { return wording_.lastRead(change); }

    void flush();

private:
    // One request for a summary; cancelled when the page is left or another request starts.
    struct Summary {
        std::shared_ptr<CompletionCall> call;
        bool cancelled = false;
    };
    static void cancelSummary(const std::shared_ptr<Summary>& summary);

    void onStore(std::function<void(PageFingerprints&)> work, std::function<void(const std::string& error)> done);
    void track(const TabPointer& tab);
    void setFact(BrowserTab& tab);
    void setState(const std::string& tabID, const PageState& state);
    void forgetTabsOfNoWindow();
    void forgetTab(const std::string& id);
    void writeScreenTime(std::optional<SinceScreenTime::Spent> spent);
    void summarize(const TabPointer& tab, const PageState& state, std::shared_ptr<Summary> summary,
                   std::function<void(IntelligenceResult)> done);
    std::string cacheKey(const PageState& state) const;
    void cacheSummary(const std::string& key, const std::string& text);
    void withhold(const SiteOrigin& origin);
    void writeDismissed(std::vector<std::string> sites, std::function<void()> done);
    TabPointer tabOf(const std::string& id) const;

    StoreWorker<PageFingerprints> worker_;
    ModelInputFilter& inputFilter_;
    Calendar calendar_;
    std::function<Date()> now_;
    Date sessionStart_;
    bool loaded_ = false;
    std::optional<std::vector<std::function<void()>>> startWaiters_;  // set while the load runs
    bool reportedDamage_ = false;  // a damaged page record is reported once a run
    std::map<std::string, std::weak_ptr<BrowserTab>> tabs_;
    std::map<std::string, std::unique_ptr<OwnedTimer>> reads_;
    std::map<std::string, std::shared_ptr<Summary>> summaries_;
    std::map<std::string, std::string> summaryCache_;
    std::deque<std::string> summaryOrder_;
    SinceWording wording_{calendar_, now_};
    SinceScreenTime screenTime_{now_};
    SinceVisitParts parts_{{pages, pageOf, freshColour, reduceMotion, tintDuration}};
    std::map<std::string, sigc::connection> selection_;
    std::set<std::string> rereadAfterScroll_;
    std::vector<std::weak_ptr<BrowserModel>> windows_;
    std::weak_ptr<BrowserModel> browser_;
    Subscriptions observations_;
    Lifetime life_;
};

}  // namespace vesk
