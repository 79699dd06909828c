#pragma once
// The main-loop model of browsing history: records visits of normal windows and their foreground
// time, shows one local day with its timeline and headline, searches, removes history and enforces
// retention. Every store call that writes, removes or reloads runs on the store's queue in the
// order it was asked for. Its parts own the settings, the search, the agent's timeline work, the
// tabs' latest visits and the vectors; it forwards to them where callers need it.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sigc++/signal.h>

#include "core/base/async.h"
#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/base/timer.h"
#include "core/embeddings/embedding_index.h"
#include "core/files/preferences.h"
#include "core/history/browsing_intelligence.h"
#include "core/history/history_purge.h"
#include "core/history/history_settings.h"
#include "core/history/history_store.h"
#include "core/history/store_queue.h"
#include "core/history/tab_visits.h"
#include "core/history/timeline_writer.h"
#include "core/history/visit_search.h"
#include "core/history/visit_vectors.h"
#include "core/intelligence/model_input_filter.h"
#include "core/records/page_visit.h"

namespace vesk {

class HistoryModel : private VisitSearch::Host, private TimelineWriter::Host, private TabVisits::Host {
    // The parts, first so the shown state below can name theirs.
    std::shared_ptr<HistoryStore> store_;
    Preferences& preferences_;
    Calendar calendar_;
    std::function<Date()> now_;
    std::unique_ptr<BrowsingIntelligence> intelligence_;
    HistorySettings settings_;
    VisitSearch search_;
    TimelineWriter timeline_;
    VisitVectors vectors_;
    TabVisits tabs_;

public:
    using Clock = std::function<Date()>;
    // Told after history was removed; calls `finished` once its own removal has ended.
    using PurgeHandler = std::function<void(const HistoryPurge&, std::function<void()> finished)>;

    HistoryModel(std::shared_ptr<HistoryStore> store, Preferences& preferences, Calendar calendar, Clock clock,
                 std::shared_ptr<EmbeddingIndex> embeddings = nullptr);
    ~HistoryModel();
    // Expires with the model: views that follow process-wide signals check it first.
    Lifetime::Watch lifetime() const { return life_.watch(); }
    HistoryModel(const HistoryModel&) = delete;
    HistoryModel& operator=(const HistoryModel&) = delete;

    static constexpr const char* kOutOfSpace =
        "Your computer is out of disk space. History saves again when space is free.";

    static constexpr std::int64_t kAutomaticThreshold = 15;
    static constexpr double kAutomaticPause = TimelineWriter::kAutomaticPause;
    using TimelineActivity = TimelineWriter::Activity;

    // Shown state.
    Published<Date> day;
    Published<std::vector<HistoryVisit>> visits;
    Published<std::vector<HistoryDay>> days;
    Published<std::vector<TimelineEpisode>> episodes;
    Published<std::optional<DayHeadline>> headline;
    Published<bool>& isWritingHeadline = timeline_.isWritingHeadline;
    Published<TimelineActivity>& timelineActivity = timeline_.activity;
    Published<std::int64_t> todayPendingCount{0};
    Published<std::optional<std::string>> storageError;
    // The shown day once its visits were read (or failed to be).
    Published<std::optional<Date>> loadedDay;

    // Settings.
    Published<bool>& captureHistory = settings_.captureHistory;
    Published<bool>& captureAgentVisits = settings_.captureAgentVisits;
    Published<std::vector<std::string>>& excludedSites = settings_.excludedSites;
    Published<HistoryRetention>& retention = settings_.retention;
    Published<std::optional<Date>> lastRetentionDay;
    Published<bool>& autoUpdateTimeline = settings_.autoUpdateTimeline;
    void setAutoUpdateTimeline(bool value);
    void setCaptureHistory(bool value) { settings_.setCaptureHistory(value); }
    void setCaptureAgentVisits(bool value) { settings_.setCaptureAgentVisits(value); }
    void neverSaveHistory(const std::string& site) { settings_.neverSaveHistory(site); }
    void saveHistory(const std::string& site) { settings_.saveHistory(site); }
    void setRetention(HistoryRetention value);

    // The filter whose detector marks sensitive sites; the shared one until set.
    void setInputFilter(ModelInputFilter& filter);
    std::shared_ptr<AddressFeed> addressHistory;
    std::vector<PurgeHandler> purgeHandlers;
    double& embeddingDelay = vectors_.delay;
    double& foregroundFlushDelay = tabs_.flushDelay;
    double idleDelay = 120.0;

    // Lifecycle.
    void start();
    void reload(std::function<void()> done = {});
    void opened();
    // Re-reads the address bar's rows after everything queued (the importer calls it after a run).
    void rebuildAddressIndex();
    void shutdown();
    std::int64_t totalVisits() const;
    // The start of the current local day as last rolled over, and the calendar of local days.
    Date todayStart() const { return todayStart_; }
    const Calendar& calendar() const { return calendar_; }

    // Recording.
    void record(const PageVisit& visit);
    void recordForeground(const std::string& tabID, const std::string& url, double seconds);
    void flushForeground(std::function<void()> done = {});
    std::int64_t foregroundSeconds(const HistoryVisit& visit) const { return tabs_.foregroundSeconds(visit); }
    std::optional<HistoryVisit> latestVisit(const std::string& tabID, const std::string& url) const {
        return tabs_.latest(tabID, url);
    }

    // Days and timelines. Agent work needs `setClient` first.
    void setClient(IntelligenceClient& client);
    void select(Date day);
    // The shown visits that no shown episode lists.
    std::vector<HistoryVisit> pendingVisits() const;
    // Has an agent place the day's pending visits; dropped while an update runs, and an automatic
    // one also while `agentReady` says no agent could answer.
    void updateTimeline(Date day, bool automatic);
    std::function<bool()>& agentReady = timeline_.agentReady;
    // Stops the running update; it ends idle.
    void stopTimelineUpdate() { timeline_.stopUpdate(); }
    // Starts writing the shown day's headline when one is due.
    void writeHeadlineIfNeeded() {
        timeline_.writeHeadlineIfNeeded({day.get(), visits.get(), episodes.get(), headline.get()});
    }

    // Search.
    using AISearch = VisitSearch::AISearch;
    Published<std::string>& query = search_.query;
    Published<std::vector<HistoryVisit>>& textResults = search_.textResults;
    Published<std::optional<std::string>>& textQuery = search_.textQuery;
    Published<AISearch>& aiSearch = search_.aiSearch;
    Published<std::vector<HistoryMatch>>& aiMatches = search_.aiMatches;
    Published<std::vector<RecentHistorySearch>>& recentSearches = search_.recentSearches;
    // Kept passages matching a query, best first; the workspace sets it.
    std::function<std::vector<KeptMatch>(const std::string& query)>& keptMatches = search_.keptMatches;
    static constexpr int kTextLimit = VisitSearch::kTextLimit;
    static constexpr int kDescribedLimit = VisitSearch::kDescribedLimit;
    static constexpr std::size_t kRecentSearches = VisitSearch::kRecentSearches;
    void searchText() { search_.searchText(); }
    void clearSearch() { search_.clearSearch(); }
    void findWithAI() { search_.findWithAI(); }
    void cancelAISearch() { search_.cancelAISearch(); }
    void retryAISearch() { search_.retryAISearch(); }
    void rememberSearch(const std::string& text, bool describe) { search_.rememberSearch(text, describe); }
    void forgetSearch(const RecentHistorySearch& search) { search_.forgetSearch(search); }

    // The hosts visited from `since` on, on the main loop; none when the store could not be read.
    void hostsVisitedSince(Date since, std::function<void(std::optional<std::set<std::string>>)> done);

    // Removal. Each calls `done` on the main loop once the store and the notices are through.
    using RemovalDone = std::function<void(std::optional<HistoryRemoval>, std::optional<std::string> error)>;
    std::function<void()> removeFromHistory(const std::string& address);
    // One visit, from its day, the indexes and the address field's suggestions; answers its undo.
    std::function<void()> removeVisit(const HistoryVisit& visit);
    void clear(Date day, bool keptPassages, std::function<void(std::int64_t)> done = {});
    void clear(std::optional<Date> since, RemovalDone done = {});
    void removeHistory(const std::string& site, RemovalDone done = {});
    // The same from the list of sites not saved: the number removed, none after a reported failure.
    void removeVisits(const std::string& site, std::function<void(std::optional<std::int64_t>)> done = {});
    void enforceRetention(bool reloading, std::function<void()> done = {});

    // Changes made on this machine, as they are stored: visits recorded, revisited, put back or
    // marked sensitive; visits removed one by one; removals of a day, a time on or a site.
    sigc::signal<void(const std::vector<HistoryVisit>&)> recordedHere;
    sigc::signal<void(const std::vector<HistoryVisit>&)> removedHere;
    sigc::signal<void(const HistoryPurge&)> purgedHere;
    // Merges what `next` hands out, one batch on the store's queue at a time so the shown day, the
    // search and the address field are read between batches; then reads them again and calls `done`.
    void mergeSynced(std::function<std::optional<SyncedVisits>()> next, std::function<void()> done = {});

    // The one way storage failures reach the user.
    void reportStorage(const std::string& message, const std::exception& error);

    // Runs `work` on the store's queue, then `done` with its result on the main loop, after every
    // earlier link.
    template <class Work, class Done>
    void serial(Work work, Done done) {
        onStoreQueue(*store_, life_, std::move(work), std::move(done));
    }

private:
    void rollOver();
    void refreshTodayPending(std::function<void()> done = {});
    void setPendingCounts(const std::vector<HistoryVisit>& pending);
    void scheduleAutomaticUpdate();
    bool isToday(Date day) const override { return day == todayStart_; }
    void recountToday(std::function<void()> then) override { refreshTodayPending(std::move(then)); }
    void todayUpdated() override { scheduleAutomaticUpdate(); }
    void episodesPlaced(Date day, const std::vector<TimelineEpisode>& episodes) override;
    void headlineWritten(Date day, const std::string& signature, const DayHeadline& headline) override;
    // Pauses what could touch visits being removed, then runs `next`.
    void stopWorkBeforeRemoving(std::function<void()> next);
    void apply(const HistoryVisit& visit);
    void replace(const std::vector<HistoryVisit>& changed);
    void markSensitive(const SiteOrigin& origin);
    void foregroundDue() override { flushForeground(); }
    void purgeEmbeddings(const std::set<std::string>& ids);
    void notify(const HistoryPurge& purge, std::function<void()> then);
    void load(std::function<void()> done);
    void report(const std::string& message, const std::string& description, bool outOfSpace);
    void searchFailed(const std::string& message, const std::string& description, bool outOfSpace) override {
        report(message, description, outOfSpace);
    }
    void finishRemoval(const HistoryPurge& purge, const HistoryRemoval& removal, bool all, std::function<void()> done);
    void cleanUpAfterRemoval(const HistoryRemoval& removal, bool all);
    Date startOfToday() const;
    // The start of the oldest day the history setting keeps; none when it keeps every day.
    std::optional<Date> retentionCutoff() const;

    ModelInputFilter* inputFilter_ = nullptr;
    Subscriptions sensitiveObservation_;
    Date sessionStart_;
    Date todayStart_;
    Generation loadGeneration_;
    std::optional<std::string> lastStorageMessage_;
    OwnedTimer retentionTimer_;
    // Days and timelines.
    bool followsToday_ = true;
    std::int64_t todayOwnPendingCount_ = 0;
    OwnedTimer idleTask_;
    Lifetime life_;
};

}  // namespace vesk
