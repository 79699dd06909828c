#pragma once
// The cards under a finished turn that waits for the user: one per question the agent asked,
// or one for the actions its tool refused.

#include <functional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>

#include "core/approvals/approval_grant.h"
#include "core/records/agent_types.h"
#include "core/timeline/thread_timeline.h"

namespace vesk {

// Lists every refused action with what allowing it hands over: the file, a folder the user may
// pick for a file outside the project (with the other actions that folder allows too), or why it
// cannot be allowed from here.
class ApprovalCard : public Gtk::Box {
public:
    using Allow = std::function<void(const std::vector<std::string>& pickedFolders)>;
    struct Actions {
        Allow allowOnce, alwaysAllow;
        std::function<void()> deny;
    };
    // `items` are the request's denials as `ApprovalGrant::items` words them; the allow buttons
    // show when one of them can be allowed, and work once the picks grant something.
    ApprovalCard(const TurnRequest& request, AgentProvider provider, const std::string& projectName,
                 std::vector<ApprovalItem> items, Actions actions);

    // The sentence as plain text; a single target stands between backticks, shown as code.
    static std::string sentence(const TurnRequest& request, AgentProvider provider, const std::string& projectName);

private:
    Gtk::Widget* itemList();
    Gtk::Widget* itemRow(std::size_t index);
    void picksChanged();

    std::vector<ApprovalItem> items_;
    std::string projectName_;
    std::vector<std::string> picked_;
    std::vector<std::pair<std::size_t, Gtk::CheckButton*>> picks_;
    bool syncingPicks_ = false;
    Gtk::Button* allowOnce_ = nullptr;
    Gtk::Button* alwaysAllow_ = nullptr;
};

class QuestionCard : public Gtk::Box {
public:
    // Without `answer` the card shows the question without choices.
    QuestionCard(const AgentQuestion& question, std::function<void(const std::string&)> answer);
};

}  // namespace vesk
