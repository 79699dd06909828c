#pragma once
// The agent tasks at work, waiting for the user or just finished, as rows for every view that
// shows agent activity; the rules that turn threads into rows and word their steps are static.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sigc++/connection.h>

#include "core/base/dates.h"
#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/base/timer.h"
#include "core/records/agent_types.h"
#include "core/records/task_tone.h"
#include "core/threads/agent_thread.h"

namespace vesk {

class AgentHub;

struct AtWorkRow {
    struct State {
        // `waitingForNetwork`: a task held until its agent's model service can be reached.
        enum class Kind { running, quiet, needsYou, done, failed, stopped, starting, waitingForNetwork };
        Kind kind = Kind::starting;
        std::string step;                // running
        int minutes = 0;                 // quiet
        int questions = 0;               // needsYou
        int approvals = 0;               // needsYou
        std::optional<int> files;        // done
        std::string reason;              // failed
        std::optional<Date> stoppedAt;   // stopped
        int failedSteps = 0;             // done

        static State runningWith(std::string step) { return {Kind::running, std::move(step)}; }
        static State quietFor(int minutes) { return {Kind::quiet, {}, minutes}; }
        static State waiting(int questions, int approvals) { return {Kind::needsYou, {}, 0, questions, approvals}; }
        static State doneWith(std::optional<int> files, int failedSteps = 0) {
            return {Kind::done, {}, 0, 0, 0, files, {}, {}, failedSteps};
        }
        static State failedWith(std::string reason) { return {Kind::failed, {}, 0, 0, 0, {}, std::move(reason)}; }
        static State stopped(Date at) { return {Kind::stopped, {}, 0, 0, 0, {}, {}, at}; }
        static State waitingForNetwork() { return {Kind::waitingForNetwork}; }
        // starting, running or quiet.
        bool isAtWork() const { return kind == Kind::starting || kind == Kind::running || kind == Kind::quiet; }
        // A task done with failed steps looks failed.
        TaskTone tone() const;
        bool operator==(const State&) const = default;
    };

    std::string id;
    std::string projectName;
    // The project folder, or for a page thread its page's host ("" when none, "page" without a page).
    std::string projectKey;
    std::string title;
    State state;
    Date startedAt{};
    std::optional<Date> finishedAt;
    int eventCount = 0;
    AgentProvider agent = AgentProvider::codex;
    std::optional<std::string> model;
    bool operator==(const AtWorkRow&) const = default;
};

// Mirrors only the number of rows, for views that show nothing else.
struct AtWorkCount {
    Published<int> rows{0};
};

class AtWorkModel {
public:
    using Name = std::function<std::string(const AgentThread&)>;
    using Now = std::function<Date()>;
    // How a task that stopped being at work is spoken; a model without one stays silent.
    struct Announcer {
        std::function<std::optional<std::string>(const AgentThread&, const std::string& name)> text;
        std::function<void(const std::string&)> post;
    };

    static constexpr auto kTick = std::chrono::seconds(5);
    // A row starts for this long, then runs.
    static constexpr double kStartingSeconds = 5;
    static constexpr auto kRunThrottle = std::chrono::milliseconds(500);
    static constexpr const char* kQuestionTool = "AskUserQuestion";

    AtWorkModel(AgentHub& hub, Name name, Now now = [] { return vesk::now(); },
                std::optional<Announcer> announcer = std::nullopt);
    ~AtWorkModel();
    AtWorkModel(const AtWorkModel&) = delete;
    AtWorkModel& operator=(const AtWorkModel&) = delete;

    Published<std::vector<AtWorkRow>> rows;
    AtWorkCount count;
    // The tasks held for the network, set by their owner; `rows` ends with them.
    Published<std::vector<AtWorkRow>> heldRows;

    // Recomputes the rows now; publishes and announces only what changed.
    void refresh();
    // The row's place in display order; none without one.
    std::optional<int> rowIndex(const std::string& threadID) const;
    bool isTicking() const { return tick_.isPending(); }

    struct Sources {
        const std::vector<AgentThread>& threads;
        const std::set<std::string>& busy;
        const std::map<std::string, std::vector<TranscriptItem>>& liveItems;
        const std::map<std::string, Date>& lastEvent;
        const std::map<std::string, int>& eventCounts;
        const std::map<std::string, std::string>& liveModels;
    };
    // The rows of the threads in display order; empty live maps give rows without live detail.
    static std::vector<AtWorkRow> rowsFrom(const Sources& sources, Date now, const Name& name);
    static std::vector<AtWorkRow> ordered(std::vector<AtWorkRow> running, std::vector<AtWorkRow> waiting,
                                          std::vector<AtWorkRow> finished);
    // The one state of a turn that ended, read by every view that shows it; none for a turn still
    // running. A question or refusal not yet answered needs the user; refused edits failed; a turn
    // stopped by the user or by quitting is stopped.
    static std::optional<AtWorkRow::State> endedState(const AgentTurn& turn);
    static std::string liveStep(const std::vector<TranscriptItem>& items);
    static std::string step(const ToolCall& call);
    // The last two pieces of a path of three or more; shorter paths unchanged.
    static std::string shortPath(const std::string& path);
    // The "AskUserQuestion" calls among the items.
    static int questions(const std::vector<TranscriptItem>& items);
    // "1 h 2 m" from an hour on, else "%d:%02d" minutes and seconds; negative counts as 0.
    static std::string elapsed(double seconds);
    // The first non-empty line, trimmed of white space and then of "." at both ends;
    // "the agent exited" when nothing is left.
    static std::string firstLine(const std::optional<std::string>& text);
    struct Overflow {
        std::string text;
        bool needsYou = false;
        bool operator==(const Overflow&) const = default;
    };
    // The line that sums up the rows after the first three; none with fewer than four.
    static std::optional<Overflow> overflowLabel(const std::vector<AtWorkRow>& rows);

private:
    void observe();
    void runChanged(const std::string& key);
    void announceArrivals(const std::vector<AtWorkRow>& old, const std::vector<AtWorkRow>& next);
    void updateTick();
    void scheduleStartEnd();

    AgentHub& hub_;
    Name name_;
    Now now_;
    std::optional<Announcer> announcer_;
    Subscriptions observations_;
    struct RunObservation {
        sigc::connection items;
        std::unique_ptr<OwnedTimer> window;
        bool changed = false;
    };
    std::map<std::string, RunObservation> runObservations_;
    std::map<std::string, Date> lastEvent_;
    std::map<std::string, int> eventCounts_;
    OwnedTimer tick_;
    OwnedTimer startEnds_;
    Lifetime life_;
};

}  // namespace vesk
