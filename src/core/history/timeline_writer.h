#pragma once
// An agent's work on one day of History: placing the day's pending visits into its timeline, part
// by part into the day's file, and writing the day's headline from its episodes. The history model
// owns it and hears through `Host` what changed on a day. Main loop only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/history/browsing_intelligence.h"
#include "core/history/day_summary.h"
#include "core/history/history_store.h"

namespace vesk {

// The visits that no episode lists, in their order.
std::vector<HistoryVisit> unlistedVisits(const std::vector<HistoryVisit>& visits,
                                         const std::vector<TimelineEpisode>& episodes);

// What the writer uses of the model: the store it reads and writes, and the calendar and clock
// of the shown days.
struct TimelineWriterServices {
    std::shared_ptr<HistoryStore> store;
    const Calendar& calendar;
    const std::function<Date()>& now;
};

class TimelineWriter {
public:
    class Host {
    public:
        virtual ~Host() = default;
        virtual bool isToday(Date day) const = 0;
        // Episodes of `day` were stored; shown when it is the shown day.
        virtual void episodesPlaced(Date day, const std::vector<TimelineEpisode>& episodes) = 0;
        // An update of today ended well: today's pending visits are counted again, then `then` runs.
        virtual void recountToday(std::function<void()> then) = 0;
        // An update of today ended well and its pending visits were counted.
        virtual void todayUpdated() = 0;
        // A headline for `day` was stored; shown while the day shows the episodes it was written from.
        virtual void headlineWritten(Date day, const std::string& signature, const DayHeadline& headline) = 0;
    };

    struct Activity {
        enum class State { updating, failed, idle };
        State state = State::idle;
        Date day;                 // the day updating or failed
        std::int64_t visits = 0;  // visits being placed
        std::string message;      // why it failed
        bool operator==(const Activity&) const = default;
    };

    // What the headline is written from: the shown day as it is now.
    struct Day {
        Date start;
        const std::vector<HistoryVisit>& visits;
        const std::vector<TimelineEpisode>& episodes;
        const std::optional<DayHeadline>& headline;
    };

    // A day's visits and its stored timeline, as read from the store.
    struct DayRead {
        std::vector<HistoryVisit> visits;
        std::optional<DaySummary> summary;
    };

    static constexpr double kAutomaticPause = 600;

    TimelineWriter(Host& host, TimelineWriterServices services);
    TimelineWriter(const TimelineWriter&) = delete;
    TimelineWriter& operator=(const TimelineWriter&) = delete;

    Published<Activity> activity;
    Published<bool> isWritingHeadline{false};
    // Whether an agent could answer now; an automatic update waits while it says no.
    std::function<bool()> agentReady;

    // The agent that does the work; none until set.
    void setIntelligence(BrowsingIntelligence* intelligence) { intelligence_ = intelligence; }
    bool hasIntelligence() const { return intelligence_ != nullptr; }

    // Has the agent place the pending visits of the day starting at `day`, `pending` of them as
    // counted now; dropped while an update runs, and an automatic one also for a while after one
    // failed and while `agentReady` says no.
    void update(Date day, bool automatic, std::int64_t pending);
    // Stops the running update; it ends idle. `then` runs once it ended, at once when none runs.
    void stopUpdate(std::function<void()> then = {});
    // Stops the update of `day`, when that is the one running.
    void stopUpdateOf(Date day);
    // Starts writing the headline of `shown` when one is due.
    void writeHeadlineIfNeeded(const Day& shown);
    void stopHeadline();
    // Forgets the headlines that failed, so they are asked for once more; whether there were any.
    bool forgetFailedHeadlines();

private:
    struct Task {
        bool cancelled = false;
        std::shared_ptr<AgentTask> agent;
        std::vector<std::function<void()>> whenEnded;
        void cancel();
    };

    void run(Date target, bool automatic, DayRead read);
    void end(Date target, bool automatic, std::exception_ptr error);
    void finishTask();
    void saveHeadline(Date taken, const std::string& signature, const std::string& text);

    Host& host_;
    TimelineWriterServices services_;
    BrowsingIntelligence* intelligence_ = nullptr;
    std::shared_ptr<Task> task_;
    std::optional<Date> automaticResumeAt_;
    std::shared_ptr<AgentTask> headlineTask_;
    std::set<std::string> failedHeadlines_;
    Lifetime life_;
};

}  // namespace vesk
