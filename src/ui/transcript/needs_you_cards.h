#pragma once
// The cards under a finished turn that waits for the user: one per question the agent asked,
// or one for the actions its tool refused.

#include <functional>
#include <string>

#include <gtkmm/box.h>

#include "core/agents/agent_types.h"
#include "core/approvals/approval_grant.h"
#include "core/timeline/thread_timeline.h"

namespace vesk {

class ApprovalCard : public Gtk::Box {
public:
    struct Actions {
        std::function<void()> allowOnce, alwaysAllow, deny;
    };
    // `grant` is what allowing would hand over; an empty one offers only "Deny".
    ApprovalCard(const TurnRequest& request, AgentProvider provider, const std::string& projectName,
                 const ApprovalGrant& grant, Actions actions);

    // The sentence as plain text; the first target stands between backticks, shown as code.
    static std::string sentence(const TurnRequest& request, AgentProvider provider, const std::string& projectName);
};

class QuestionCard : public Gtk::Box {
public:
    // Without `answer` the card shows the question without choices.
    QuestionCard(const AgentQuestion& question, std::function<void(const std::string&)> answer);
};

}  // namespace vesk
