#pragma once
// The one model behind tab comparisons: starts a comparison from the tabs a user picked, reads
// their pages, asks an agent for the table, checks it against the pages, stores it on the
// comparison's thread and publishes, per thread, what it is doing. Main thread only.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/published.h"
#include "core/base/timer.h"
#include "core/browser/browser_model.h"
#include "core/threads/comparison_record.h"
#include "core/intelligence/intelligence_availability.h"
#include "core/intelligence/intelligence_service.h"
#include "core/intelligence/model_input_filter.h"
#include "core/comparison/comparison_pages.h"
#include "core/threads/agent_hub.h"

namespace vesk {

class TabComparisonModel {
public:
    struct Activity {
        enum class Kind { reading, failed, signIn };
        Kind kind = Kind::reading;
        int pages = 0;  // for reading: the comparison's tab count

        static Activity reading(int pages) { return {Kind::reading, pages}; }
        bool operator==(const Activity&) const = default;
    };
    struct CellID {
        std::string thread;
        std::string row;
        std::string tab;
        auto operator<=>(const CellID&) const = default;
    };
    // Asks a thread's table to scroll a column in; `id` tells two requests for one column apart.
    struct ColumnRequest {
        std::string thread;
        int column = 0;
        std::string id;
        bool operator==(const ColumnRequest&) const = default;
    };
    struct Services {
        AgentHub& hub;
        IntelligenceClient& client;
        ModelInputFilter& inputFilter;
        ComparisonPages& pages;
        std::function<IntelligenceAvailability()> availability;
        std::function<AgentProvider()> provider;
        // Shows the threads panel: in the front window, or in the next window when none is open.
        std::function<void()> showThreadsPanel;
        // The focus colour for a dark or a light page.
        std::function<VeskRGBA(bool dark)> focusColor;
    };
    // The context sent with a comparison thread's first reply, and its label.
    struct ReplyContext {
        std::string context;
        std::string label;
        bool operator==(const ReplyContext&) const = default;
    };

    explicit TabComparisonModel(Services services);
    ~TabComparisonModel();
    TabComparisonModel(const TabComparisonModel&) = delete;
    TabComparisonModel& operator=(const TabComparisonModel&) = delete;

    Published<std::map<std::string, Activity>> activity;
    Published<std::optional<CellID>> focusedCell;
    Published<std::optional<ColumnRequest>> columnRequest;
    std::function<Date()> now = [] { return vesk::now(); };

    // The comparison thread's id; none in a private window or for fewer than 2 or more than 6
    // comparable tabs.
    std::optional<std::string> compare(const std::vector<std::string>& tabIDs, const std::shared_ptr<BrowserModel>& browser);
    // Starts (or restarts) the run of a thread's comparison.
    void run(const std::string& threadID, const std::shared_ptr<BrowserModel>& browser, bool refresh);
    // Runs again, as a refresh when the table has rows.
    void retry(const std::string& threadID, const std::shared_ptr<BrowserModel>& browser);
    // Reloads one compared tab and runs again once it has loaded (0.3 s to 8 s later).
    void reload(const std::string& ref, const std::string& threadID, const std::shared_ptr<BrowserModel>& browser);
    void cancelAll();
    bool isRunning(const std::string& threadID) const { return tasks_.contains(threadID); }

    // Selects the cell's tab (or reopens its address) and highlights the cell's quote for 2 s.
    void showSource(const std::string& threadID, const std::string& row, const std::string& tab, BrowserModel& browser);
    // Selects a column's tab, or reopens its address.
    void showTab(const std::string& threadID, const std::string& tab, BrowserModel& browser);
    // The table and its pages for the first reply of a comparison thread; none otherwise.
    void replyContext(const AgentThread& thread, BrowserModel& browser, std::function<void(std::optional<ReplyContext>)> done);

    static constexpr std::size_t kMinTabs = 2;
    static constexpr std::size_t kMaxTabs = 6;

private:
    struct Task;
    struct Reading;

    void perform(const std::string& threadID, const Comparison& comparison, const std::shared_ptr<BrowserModel>& browser,
                 bool refresh, const std::shared_ptr<Task>& task);
    void readPage(const Comparison::Tab& tab, BrowserModel& browser, const std::shared_ptr<Task>& task,
                  ComparisonPages::Extracted done);
    void readingEnded(const std::shared_ptr<Reading>& reading);
    void answered(const std::shared_ptr<Reading>& reading, IntelligenceResult result);
    void failed(const Reading& reading);
    void save(const Comparison& comparison, const std::string& threadID);
    void setActivity(const std::string& threadID, std::optional<Activity> value);
    void finishTask(const std::string& threadID);
    void highlight(const TabPointer& tab, const std::string& quote, const std::shared_ptr<Task>& task);
    // Runs `then` once `busy` is false or `limit` has passed, testing every `interval`.
    static void waitWhile(std::function<bool()> busy, std::chrono::milliseconds limit, std::chrono::milliseconds interval,
                          const std::shared_ptr<Task>& task, std::function<void()> then);

    Services services_;
    std::map<std::string, std::shared_ptr<Task>> tasks_;
    std::map<std::string, std::shared_ptr<Task>> clearTasks_;
    std::vector<std::shared_ptr<Task>> followUps_;
};

}  // namespace vesk
