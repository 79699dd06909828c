#include "core/workspace/thread_actions.h"

#include <memory>

#include <glib.h>

#include "core/agents/agent_runtime.h"
#include "core/approvals/project_approvals.h"
#include "core/browser/browser_model.h"
#include "core/browser/browser_tab.h"
#include "core/comparison/tab_comparison_model.h"
#include "core/files/preferences.h"
#include "core/intelligence/model_input_filter.h"
#include "core/threads/agent_hub.h"
#include "core/timeline/tool_step.h"
#include "core/toasts/toast_center.h"
#include "core/workspace/task_dispatch.h"
#include "core/workspace/threads_workspace.h"

namespace vesk {

namespace {

void deliver(AgentHub& hub, const ThreadContext& context, const std::string& text, const std::string& threadID,
             const AgentTurnOptions& options, const ThreadActions::Delivered& delivered) {
    bool taken = true;
    try {
        hub.send(text, threadID, options);
    } catch (...) {
        taken = false;
        context.report(std::current_exception());
    }
    if (delivered) delivered(taken);
}

void attachPage(AgentTurnOptions& options, ModelInputFilter& filter, const PageContext& read) {
    auto page = filter.page(read, ModelInputSite::taskContext);
    if (!page) return;
    options.context = filter.pageBlock(page, ModelInputSite::taskContext);
    options.contextLabel = TaskDispatch::contextLabel(*page);
    options.page = PageReference{page->url, page->title};
}

}  // namespace

AgentAccess ThreadActions::access() const {
    if (context.replyAccess)
        if (auto chosen = context.replyAccess(thread.id)) return *chosen;
    return thread.turns.empty() ? AgentAccess::readOnly : thread.turns.back().access;
}

void ThreadActions::send(const std::string& text, std::optional<AgentAccess> chosen, std::vector<std::string> arguments,
                         Delivered delivered) const {
    AgentTurnOptions options;
    options.access = chosen.value_or(access());
    options.arguments = std::move(arguments);
    sendWith(text, std::move(options), std::move(delivered));
}

void ThreadActions::sendWith(const std::string& text, AgentTurnOptions options, Delivered delivered) const {
    if (!context.workspace) return;
    if (thread.kind == AgentThread::Kind::page) options.access = AgentAccess::readOnly;

    ThreadsWorkspace& workspace = *context.workspace;
    AgentHub& hub = workspace.hub();
    TabPointer tab;
    if (context.browser && context.browser->surface.get() == BrowserSurface::browse) tab = context.browser->active();

    auto alive = workspace.lifetime();
    if (thread.comparison && context.browser) {
        workspace.comparisons().replyContext(
            thread, *context.browser,
            alive.guard([&workspace, context = context, text, threadID = thread.id, options,
                         delivered](std::optional<TabComparisonModel::ReplyContext> reply) mutable {
                if (reply) {
                    options.context = reply->context;
                    options.contextLabel = reply->label;
                }
                deliver(workspace.hub(), context, text, threadID, options, delivered);
            }));
        return;
    }
    bool readsPage = !thread.comparison && thread.kind == AgentThread::Kind::page && tab && !tab->url.get().empty() &&
                     !tab->agentOwner && (!thread.page || thread.page->url != tab->url.get());
    if (!readsPage) {
        deliver(hub, context, text, thread.id, options, delivered);
        return;
    }
    auto finish = alive.guard([&workspace, context = context, text, threadID = thread.id, options, delivered,
                               url = tab->url.get(), title = tab->title.get()](PageContext read) mutable {
        // A page that did not answer still has the tab's address and title.
        if (read.url.empty()) read.url = url;
        if (read.title.empty()) read.title = title;
        attachPage(options, workspace.inputFilter(), read);
        deliver(workspace.hub(), context, text, threadID, options, delivered);
    });
    if (tab->webView) {
        tab->webView->pageContext(2.0, std::move(finish));
    } else {
        PageContext bare;
        bare.textUnavailable = true;
        finish(std::move(bare));
    }
}

void ThreadActions::showAgentTab(const std::string& address) const {
    if (!context.browser) return;
    BrowserModel& window = *context.browser;
    std::vector<TabPointer> candidates;
    for (const auto& tab : window.tabs.get()) {
        if (!tab->agentOwner) continue;
        if (thread.kind == AgentThread::Kind::project) {
            const auto& agentTab = tab->agentTab.get();
            if (!agentTab || !agentTab->projectPath || *agentTab->projectPath != thread.projectPath) continue;
        }
        candidates.push_back(tab);
    }
    TabPointer picked;
    for (const auto& tab : candidates)
        if (!picked && tab->url.get() == address) picked = tab;
    if (!picked) {
        auto host = urlHost(address);
        for (const auto& tab : candidates)
            if (!picked && urlHost(tab->url.get()) == host) picked = tab;
    }
    if (!picked) {
        context.open(address);
        return;
    }
    if (window.surface.get() != BrowserSurface::browse) window.toggleSurface(window.surface.get());
    window.select(picked);
}

std::string ThreadActions::home() const {
    return context.workspace ? context.workspace->runtime().home().string() : std::string(g_get_home_dir());
}

std::vector<ApprovalItem> ThreadActions::approvalItems(const TurnRequest& request) const {
    return ApprovalGrant::items(request.denials, thread.projectPath, home());
}

void ThreadActions::markAnswered(bool answered) const {
    if (!context.workspace || thread.turns.empty()) return;
    context.workspace->hub().setAnswered(thread.turns.back().id, thread.id, answered);
}

void ThreadActions::allowOnce(const TurnRequest& request, const std::vector<std::string>& pickedFolders) const {
    auto items = approvalItems(request);
    ApprovalGrant grant = ApprovalGrant::make(items, pickedFolders);
    if (grant.empty()) return;
    markAnswered(true);
    sendGrant(items, pickedFolders, grant, grant.arguments());
}

void ThreadActions::alwaysAllow(const TurnRequest& request, const std::vector<std::string>& pickedFolders) const {
    if (!context.workspace) return;
    auto items = approvalItems(request);
    ApprovalGrant grant = ApprovalGrant::make(items, pickedFolders);
    if (grant.empty()) return;
    ProjectApprovals(context.workspace->preferences(), home()).add(grant, thread.projectPath);
    markAnswered(true);
    sendGrant(items, pickedFolders, grant, {});
}

void ThreadActions::sendGrant(const std::vector<ApprovalItem>& items, const std::vector<std::string>& pickedFolders,
                              const ApprovalGrant& grant, std::vector<std::string> arguments) const {
    AgentTurnOptions options;
    options.access = grant.edits() ? AgentAccess::projectWrite : access();
    options.arguments = std::move(arguments);
    options.approval = true;
    sendWith(ApprovalCopy::followUp(ApprovalGrant::granted(items, pickedFolders)), std::move(options), {});
}

void ThreadActions::deny(const TurnRequest& request) const {
    if (!context.workspace || thread.turns.empty()) return;
    markAnswered(true);
    if (!context.toasts) return;
    ThreadsWorkspace* workspace = context.workspace;
    auto alive = workspace->lifetime();
    auto undo = alive.guard([workspace, turnID = thread.turns.back().id, threadID = thread.id] {
        workspace->hub().setAnswered(turnID, threadID, false);
    });
    context.toasts->show(request.denials.empty() ? "Dismissed" : "Denied", ToastCenter::Kind::undo, std::nullopt,
                         "Undo", undo, undo);
}

}  // namespace vesk
