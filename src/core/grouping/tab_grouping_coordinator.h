#pragma once
// The one model of automatic tab grouping: follows the tabs of every normal window, keeps the
// grouping state in line with them, publishes groups and sections, runs grouping passes when the
// user is idle or asks, and writes "Intelligence/tab-groups.json". Main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <sigc++/connection.h>

#include "core/base/async.h"
#include "core/base/dates.h"
#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/base/serial_queue.h"
#include "core/base/timer.h"
#include "core/grouping/cluster_prompts.h"
#include "core/grouping/tab_clustering.h"
#include "core/grouping/tab_group_sections.h"
#include "core/grouping/tab_grouping_state.h"
#include "core/intelligence/intelligence_service.h"
#include "core/intelligence/model_input_filter.h"

namespace vesk {

class BrowserModel;
class Preferences;

// The payloads' addresses of flagged sites lose query and fragment; counts one pass for `site`
// with the number of addresses changed.
std::vector<ClusterTabPayload> clusterPayloads(ModelInputFilter& filter, std::vector<ClusterTabPayload> payloads,
                                               ModelInputSite site);

class TabGroupingCoordinator {
public:
    static constexpr const char* kAutomaticKey = "VeskAutoGroupTabs";
    static constexpr std::size_t kRegroupLimit = 300;
    static constexpr std::size_t kAssignmentLimit = 60;
    static constexpr std::size_t kAutomaticMinimum = 3;

    struct Activity {
        enum class Kind { idle, assigning, regrouping };
        Kind kind = Kind::idle;
        int tabs = 0;
        bool operator==(const Activity&) const = default;
        bool isIdle() const { return kind == Kind::idle; }
    };
    struct Failure {
        std::string message;
        std::optional<std::string> response;
        bool fullRegroup = false;
        bool operator==(const Failure&) const = default;
    };
    enum class RefreshReason { startPage, idle };
    enum class Pass { regroup, assign };

    struct AssignmentRequest {
        std::string prompt;
        ModelInputSite site = ModelInputSite::tabAssignment;
        std::vector<ClusterTabPayload> payloads;
        std::map<std::int64_t, std::string> ids;       // payload tab id to tab id
        std::map<std::int64_t, std::string> groupIDs;  // payload group id to group id
    };

    struct Options {
        std::filesystem::path file;
        double idleInterval = 120;
        std::function<Date()> now;               // the current time when none
        std::function<double()> inputIdleTime;   // seconds since the last input; idle when none
        ModelInputFilter* inputFilter = nullptr;  // the shared filter when none
        // Seam for tests: the writer of the file and the idle timer's sleep.
        std::function<void(std::string_view, const std::filesystem::path&)> write;
        std::function<void(double seconds, std::function<void()> wake)> sleep;
    };

    TabGroupingCoordinator(IntelligenceClient& client, Preferences& preferences, Options options);
    ~TabGroupingCoordinator();
    TabGroupingCoordinator(const TabGroupingCoordinator&) = delete;
    TabGroupingCoordinator& operator=(const TabGroupingCoordinator&) = delete;

    Published<std::vector<TabGroup>> groups;
    Published<std::vector<TabGroupSection>> sections;
    Published<Activity> activity;
    Published<std::optional<Failure>> failure;
    Published<std::optional<Date>> groupedAt;
    Published<bool> canUndoRegroup{false};
    Published<bool> automatic{true};

    ModelInputFilter* inputFilter;
    // The sentence for the user when the state file was damaged at load; reported once.
    const std::optional<std::string>& loadProblem() const { return loadProblem_; }

    const TabGroupingState& state() const { return state_; }
    const std::vector<GroupableTab>& tabs() const { return tabs_; }
    double idleInterval() const { return options_.idleInterval; }

    // Following windows.
    void attach(const std::vector<std::shared_ptr<BrowserModel>>& models);
    void detach(const std::shared_ptr<BrowserModel>& model);
    void update(std::vector<GroupableTab> tabs);
    void bringUpToDate();
    // Each start page on screen reports itself shown and then hidden; updates follow while any is.
    void setStartPageVisible(bool visible);
    bool startPageVisible() const { return startPagesShown_ > 0; }
    std::vector<std::shared_ptr<BrowserModel>> liveBrowsers() const;
    static std::vector<GroupableTab> snapshot(const BrowserModel& model);
    std::vector<GroupableTab> snapshotAll() const;

    // Stored in the preferences; false stops the idle timer.
    void setAutomatic(bool on);

    // Passes.
    void refresh(RefreshReason reason);
    void start(Pass pass, bool automatic);
    void retry();
    void cancel();
    void undoRegroup();

    // Group actions.
    void closeTabs(const std::string& groupID, const std::shared_ptr<BrowserModel>& window);
    void clearSavedGroups();

    // Ends all work and writes the file before returning.
    void shutdown();

    static AssignmentRequest assignmentRequest(const std::vector<GroupableTab>& requested,
                                               const std::vector<GroupableTab>& tabs, const TabGroupingState& state,
                                               ModelInputFilter& filter);
    static std::map<std::size_t, std::size_t> matchGroups(const std::vector<TabGroup>& previous,
                                                          const std::vector<std::vector<std::string>>& proposed);

private:
    struct Followed {
        std::weak_ptr<BrowserModel> model;
        Subscriptions subscriptions;
    };

    void tabsDidChange();
    void noteTabChange();
    void idleCheck(std::uint64_t generation);
    void stopIdleTimer();
    void publish();
    void commit();
    void scheduleSave();
    void persist(bool synchronously);
    void takeTabs();

    void runRegroup(std::vector<GroupableTab> sent, std::uint64_t generation);
    void runAssignment(std::vector<GroupableTab> sent, std::uint64_t generation);
    void finishPass(std::uint64_t generation, std::exception_ptr error, bool fullRegroup);
    void finishUnreadable(std::uint64_t generation, const char* problem, std::string_view answer, bool fullRegroup);
    // The pass's answer as a JSON object of the shape `fits` takes; none when the pass is over, or
    // when the answer failed or cannot be read, which finishes the pass.
    std::optional<Json> readAnswer(const IntelligenceResult& result, std::uint64_t generation, bool fullRegroup,
                                   bool (*fits)(const Json&));
    // False, changing nothing, when the groups there are would all go.
    bool applyRegroup(const NormalizedClusters& clusters, const std::map<std::int64_t, std::string>& ids,
                      const std::map<std::string, std::string>& requestedURLs, const std::string& signature);
    void applyAssignment(const NormalizedAssignment& normalized, const std::map<std::int64_t, std::string>& ids,
                         const std::map<std::int64_t, std::string>& groupIDs,
                         const std::map<std::string, std::string>& requestedURLs);
    bool usable(const std::string& tabID, const std::map<std::string, std::string>& requestedURLs) const;
    std::vector<GroupableTab> groupable() const;
    void stopPass();

    IntelligenceClient& client_;
    Preferences& preferences_;
    Options options_;
    std::optional<std::string> loadProblem_;
    bool writable_ = true;
    TabGroupingState state_;
    std::vector<GroupableTab> tabs_;
    bool attached_ = false;
    std::vector<Followed> browsers_;
    std::shared_ptr<CompletionCall> passCall_;
    Generation passGeneration_;
    bool idleWaiting_ = false;
    Generation idleGeneration_;
    OwnedTimer idleTimer_;
    bool refreshScheduled_ = false;
    bool tabsDirty_ = false;
    int startPagesShown_ = 0;
    Date lastTabChange_;
    OwnedTimer saveTimer_;
    SerialQueue saveQueue_{"Vesk.tab-groups.persistence"};
    std::optional<Date> automaticPausedUntil_;
    double failureBackoff_ = 60;
    std::optional<TabGroupingState> beforeRegroup_;
    Lifetime life_;
};

}  // namespace vesk
