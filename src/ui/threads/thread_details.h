#pragma once
// The facts of one thread: folder (shown in Files on click), page, agent and model, access, the
// agent's session id (copied on click), tokens and cost, the last milestones of the work, and the
// agent tabs it opened in this window. Compact under the panel's thread header, full in the
// full-thread page's details column.

#include <gtkmm/box.h>

#include <vector>

#include "core/base/timer.h"
#include "core/threads/agent_thread.h"
#include "core/timeline/thread_timeline.h"
#include "core/workspace/thread_context.h"
#include "ui/design/children.h"

namespace vesk {

class ThreadDetails : public Gtk::Box {
public:
    ThreadDetails(const AgentThread& thread, ThreadContext context, bool compact);

    // "12.5k in · 840 out · $0.31"; none when the thread used no tokens.
    static std::optional<std::string> tokensLine(const AgentThread& thread);
    // The last 4 milestones (compact) or 12 (full), oldest first.
    static std::vector<ThreadMilestone> shownMilestones(const AgentThread& thread, bool compact);

    // What of a thread the full facts show: equal facts need no new view.
    struct Shown {
        std::string threadID;
        AgentThread::Kind kind{};
        std::string projectPath;
        std::optional<PageReference> page;
        AgentProvider provider{};
        std::optional<std::string> model;
        bool canEdit = false;
        std::optional<std::string> sessionID;
        std::optional<std::string> tokens;
        std::vector<ThreadMilestone> milestones;
        bool operator==(const Shown&) const = default;
    };
    static Shown shown(const AgentThread& thread);

private:
    void fact(const std::string& title, Gtk::Widget& value);

    ThreadContext context_;
    bool compact_;
    OwnedTimer copiedReset_;
    children::Teardown teardown_{*this, [this] { copiedReset_.cancel(); }};
};

}  // namespace vesk
