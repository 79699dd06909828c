#pragma once
// How a thread's transcript and reply box turn a gesture into work for the hub: follow-ups with
// their access, extra arguments and fresh page context, bringing an agent's tab forward, and the
// answers to an approval card. A small value made on demand; it keeps no state of its own.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/approvals/approval_grant.h"
#include "core/records/agent_types.h"
#include "core/threads/agent_thread.h"
#include "core/timeline/thread_timeline.h"
#include "core/workspace/thread_context.h"

namespace vesk {

struct AgentTurnOptions;

class ThreadActions {
public:
    // Whether the hub took the follow-up; false when it refused it (the failure is reported).
    using Delivered = std::function<void(bool taken)>;

    ThreadActions(AgentThread thread, ThreadContext context)
        : thread(std::move(thread)), context(std::move(context)) {}

    // The access a follow-up runs with when the caller chooses none.
    AgentAccess access() const;

    // Sends a follow-up; returns at once. A page thread's follow-up carries the page the user now
    // looks at when it is another one. `delivered` runs once the hub took or refused the text.
    void send(const std::string& text, std::optional<AgentAccess> access = std::nullopt,
              std::vector<std::string> arguments = {}, Delivered delivered = {}) const;

    // Brings forward the agent tab of this thread that shows the address (or one on its host),
    // else opens it in a new tab; only http and https addresses open.
    void showAgentTab(const std::string& address) const;

    // How each refused action of the request can be allowed, against the agents' home folder.
    std::vector<ApprovalItem> approvalItems(const TurnRequest& request) const;
    // The approval card's three answers; `pickedFolders` are the folders the user chose to hand
    // over with the files outside the project.
    void allowOnce(const TurnRequest& request, const std::vector<std::string>& pickedFolders = {}) const;
    void alwaysAllow(const TurnRequest& request, const std::vector<std::string>& pickedFolders = {}) const;
    void deny(const TurnRequest& request) const;

    AgentThread thread;
    ThreadContext context;

private:
    std::string home() const;
    void markAnswered(bool answered) const;
    // Sends Vesk's follow-up that carries out the grant the user gave.
    void sendGrant(const std::vector<ApprovalItem>& items, const std::vector<std::string>& pickedFolders,
                   const ApprovalGrant& grant, std::vector<std::string> arguments) const;
    void sendWith(const std::string& text, AgentTurnOptions options, Delivered delivered) const;
};

}  // namespace vesk
