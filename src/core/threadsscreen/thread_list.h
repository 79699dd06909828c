#pragma once
// The thread list of a project's full-thread page: its stored threads and the sessions of the
// agents' own logs that no thread stands for yet, sorted into "Running", "Needs you" and
// "Earlier", with each row's status line and the project's counts line.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/atwork/at_work.h"
#include "core/base/dates.h"
#include "core/sessions/records.h"
#include "core/threads/agent_thread.h"
#include "core/timeline/thread_status.h"
#include "core/wording/calendar.h"

namespace vesk {

struct ThreadList {
    struct Entry {
        std::optional<AgentThread> thread;  // a thread row, with its status
        ThreadStatus status;
        std::optional<AgentSession> session;  // else a session row

        // The thread's id, or "<provider>:<sessionID>".
        std::string id() const;
        const std::string& title() const;
        Date date() const;
        bool operator==(const Entry&) const = default;
    };

    struct Section {
        std::string title;
        std::vector<Entry> entries;
        bool operator==(const Section&) const = default;
    };

    // The mark drawn before a status line.
    enum class Mark { none, activity, quietRing, ok, needsYou, bad, undone };

    struct StatusLine {
        Mark mark = Mark::none;
        std::string text;
        bool running = false;     // "Running · " plus the elapsed time, redrawn every second
        bool needsYou = false;    // drawn in the needs-you colour
        bool operator==(const StatusLine&) const = default;
    };

    struct Sources {
        const std::vector<AgentThread>& threads;  // the hub's order
        const std::set<std::string>& busy;
        const std::vector<AtWorkRow>& tray;
        // The known project holding a folder (the library's longest match).
        std::function<std::optional<std::string>(const std::string& folder)> projectOf;
    };

    // The project's own threads, in the hub's order; page conversations never.
    static std::vector<AgentThread> threads(const std::string& projectID, const Sources& sources);
    // Non-empty sections in the order "Running", "Needs you", "Earlier".
    static std::vector<Section> sections(const std::string& projectID, const AgentProject* project, const Sources& sources);

    static StatusLine statusLine(const Entry& entry, Date now, const Calendar& calendar);
    // "Running · 3:07" for a turn started at `since`.
    static std::string runningText(Date since, Date now);
    // "Done · 3 files changed · 5 min ago", "Done · Yesterday".
    static std::string doneLine(const AgentThread& thread, Date now, const Calendar& calendar);
    // "0 threads", "1 thread · 12 sessions since March".
    static std::string countsLine(int threads, const AgentProject* project, const Calendar& calendar);
};

}  // namespace vesk
