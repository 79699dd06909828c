#pragma once
// The day's agent work per project (at most two threads waiting for the user, three finished
// today, four other recent projects) and the counts behind the start page's facts line.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/atwork/at_work.h"
#include "core/base/dates.h"
#include "core/records/agent_types.h"
#include "core/sessions/records.h"
#include "core/threads/agent_thread.h"
#include "core/wording/calendar.h"

namespace vesk {

struct StartFacts {
    struct Finished {
        std::string threadID;
        std::string projectName;
        Date at{};
        bool operator==(const Finished&) const = default;
    };
    int tabs = 0;
    int groups = 0;
    int atWork = 0;
    int waiting = 0;
    std::optional<std::string> runningThread;
    std::optional<std::string> waitingThread;
    std::optional<Finished> lastFinished;
    bool operator==(const StartFacts&) const = default;
};

struct ProjectsToday {
    struct Waiting {
        std::string id;
        std::string title;
        std::string projectName;
        std::string projectKey;
        std::string agent;  // "Codex" or "Claude Code"
        Date askedAt{};
        std::optional<std::string> question;
        int questions = 0;
        int approvals = 0;
        AgentProvider provider = AgentProvider::codex;
        std::optional<std::string> model;
        bool operator==(const Waiting&) const = default;
    };
    struct Finished {
        std::string id;
        std::string title;
        std::string projectName;
        std::string projectKey;
        std::optional<int> files;
        int additions = 0;
        int deletions = 0;
        // Both from the task's one ended state: the steps that failed when it is done, why it
        // failed when it is not (edits refused).
        int failedSteps = 0;
        std::optional<std::string> failure;
        // The mark beside the row: failed when steps failed or the edits were refused.
        TaskTone tone = TaskTone::done;
        Date finishedAt{};
        AgentProvider provider = AgentProvider::codex;
        std::optional<std::string> model;
        bool operator==(const Finished&) const = default;
    };
    struct Recent {
        std::string id;
        std::string name;
        std::string key;
        std::string detail;
        Date lastActivity{};
        bool operator==(const Recent&) const = default;
    };

    // Tasks held until their agent's model service can be reached ("Waiting for the network").
    std::vector<AtWorkRow> held;
    std::vector<Waiting> waiting;
    std::vector<Finished> finished;
    std::vector<Recent> recent;
    int running = 0;
    int projectCount = 0;
    bool operator==(const ProjectsToday&) const = default;

    using Name = std::function<std::string(const AgentThread&)>;
    using ProjectID = std::function<std::optional<std::string>(const std::string& folder)>;

    // A thread waits for the user this long after its question.
    static constexpr double waitsFor = 86'400;

    static ProjectsToday make(const std::vector<AgentThread>& threads, const std::set<std::string>& busy,
                              const std::vector<AgentProject>& projects, const std::set<std::string>& available,
                              const ProjectID& projectID, const Name& name, Date now, const Calendar& calendar);
    static StartFacts facts(int tabs, int groups, const std::vector<AgentThread>& threads,
                            const std::set<std::string>& busy, const ProjectsToday& today, const Name& name, Date now,
                            const Calendar& calendar);

    // A project thread's folder; a page thread's page host ("" when the address has none, "page"
    // when the thread has no page).
    static std::string key(const AgentThread& thread);
    // The newest "AskUserQuestion" call's question that reads; none without one.
    static std::optional<std::string> question(const std::vector<TranscriptItem>& items);
    // The first session title, description or readme that is not just the project's name.
    static std::string recentDetail(const AgentProject& project);
};

}  // namespace vesk
