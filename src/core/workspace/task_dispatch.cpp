#include "core/workspace/task_dispatch.h"

#include <variant>

#include <glib.h>

#include "core/approvals/project_approvals.h"
#include "core/composer/composer_chip.h"
#include "core/gittool/git_tool.h"
#include "core/workspace/workspace_model.h"

namespace vesk {
namespace {

void appendLine(std::string& text, const std::string& line) {
    if (!text.empty()) text += "\n";
    text += line;
}

std::string hostOf(const std::string& url) {
    std::string host;
    if (GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr)) {
        if (const char* name = g_uri_get_host(uri)) host = name;
        g_uri_unref(uri);
    }
    return host;
}

constexpr const char* kWebsiteToolsOff =
    "Website tools are off for this request. If opening a website is necessary, tell the user to turn on Allow "
    "website clicks and typing and send the request again.";

}  // namespace

void TaskDispatch::configure(AgentRequest& request, const AgentThread& thread, const AgentTurnOptions& turn) {
    const ModelCatalog& catalog = workspace_.runtime().catalog.get();
    request.model = workspace_.intelligenceSettings().taskModel(request.provider, catalog);
    request.effort = workspace_.intelligenceSettings().taskEffort(request.provider, request.model, catalog);
    bool project = thread.kind == AgentThread::Kind::project;
    if (project && request.provider == AgentProvider::claude) {
        auto granted = ProjectApprovals(workspace_.preferences(), workspace_.runtime().home().string())
                           .grant(thread.projectPath)
                           .arguments();
        request.additionalArguments.insert(request.additionalArguments.end(), granted.begin(), granted.end());
    }
    if (project) {
        auto line = workspace_.devServers().instruction(thread.projectPath);
        if (line) appendLine(request.additionalInstructions, *line);
    }
    if (project && workspace_.anywhere().contains(thread.projectPath)) request.anywhere = true;

    bool interact = turn.allowWebsiteInteraction;
    if (!interact && thread.carriesPageContent()) {
        appendLine(request.additionalInstructions, kWebsiteToolsOff);
        return;
    }
    auto helper = browserTools_ ? browserTools_->helper() : std::nullopt;
    if (!helper) {
        request.notice = "Website tools are off for this task.";
        return;
    }
    std::string agentName = request.provider == AgentProvider::claude ? "Claude Code" : "Codex";
    auto connection = browserTools_->connect(workspace_.destinationName(thread), agentName,
                                             project ? std::optional(thread.projectPath) : std::nullopt, interact,
                                             *helper);
    const auto& arguments =
        request.provider == AgentProvider::claude ? connection.claudeArguments : connection.codexArguments;
    request.additionalArguments.insert(request.additionalArguments.end(), arguments.begin(), arguments.end());
    request.sandboxShared.insert(request.sandboxShared.end(), connection.sandboxShared.begin(),
                                 connection.sandboxShared.end());
    appendLine(request.additionalInstructions, connection.instructions);
    std::shared_ptr<BrowserTools> tools = browserTools_;
    std::string id = connection.id;
    request.onFinish = [previous = std::move(request.onFinish), tools, id] {
        if (previous) previous();
        tools->revoke(id);
    };
    request.onLaunch = [previous = std::move(request.onLaunch), tools, id](std::int32_t processID) {
        if (previous) previous(processID);
        if (processID > 1) tools->setRootProcess(processID, id);
    };
}

std::string TaskDispatch::dispatch(const ProjectRouter::DispatchPlan& plan) {
    AgentProvider chosen = plan.request.provider;
    if (plan.project && plan.project->path == workspace_.anywhere().root().string()) {
        workspace_.anywhere().prepare(GitTool::sharedExecutable());
        chosen = AnywhereWorkspace::provider(chosen, workspace_.runtime().readyProviders());
    }
    auto page = workspace_.inputFilter().page(plan.page, ModelInputSite::taskContext);
    std::string block = workspace_.inputFilter().pageBlock(page, ModelInputSite::taskContext);
    AgentHub::Destination destination =
        plan.project ? AgentHub::Destination::inProject(plan.project->path)
                     : AgentHub::Destination::aboutPage(page && !page->url.empty()
                                                            ? std::optional(PageReference{page->url, page->title})
                                                            : std::nullopt);
    std::optional<std::string> label = plan.request.contextLabel;
    if (!label && !block.empty() && page) label = contextLabel(*page);
    if (block.empty() && plan.request.extraContext.empty()) label.reset();

    AgentTurnOptions options;
    options.access = plan.access;
    options.context = composer_chips::joinedContext(
        {block, plan.request.extraContext, plan.request.reading ? plan.request.reading->block : ""});
    options.contextLabel = label;
    options.note = plan.routing.note();
    options.routing = plan.routing;
    options.instructions = plan.instructions;
    options.allowWebsiteInteraction = plan.request.allowWebsiteInteraction;
    options.images = plan.request.images;
    options.reading = plan.request.reading;
    std::string threadID = workspace_.hub().startThread(destination, chosen, plan.request.text, options, plan.title);

    if (plan.project && plan.request.access == AgentAccess::projectWrite && plan.access == AgentAccess::readOnly) {
        workspace_.access().set(AgentAccess::readOnly);
    }
    workspace_.targetThreadID().set(threadID);
    workspace_.hub().selectedThreadID.set(threadID);
    workspace_.targetProjectID().set(std::nullopt);
    workspace_.allowWebsiteInteraction().set(false);
    return threadID;
}

std::string TaskDispatch::contextLabel(const PageContext& page) {
    std::string name = !page.title.empty() ? page.title : hostOf(page.url);
    if (name.empty()) name = "This page";
    return (page.selection.empty() ? "This page · " : "Selected text · ") + name;
}

bool TaskDispatch::canChangeDestination(const std::string& threadID) const {
    const auto* dispatched = std::get_if<ProjectRouter::Dispatched>(&workspace_.router().state.get());
    if (!dispatched || dispatched->threadID != threadID) return false;
    const AgentThread* thread = workspace_.hub().thread(threadID);
    return thread && thread->turns.size() == 1;
}

void TaskDispatch::changeDestination(std::string threadID) {
    if (!canChangeDestination(threadID)) return;
    workspace_.hub().stop(threadID);
    if (workspace_.targetThreadID().get() == threadID) workspace_.targetThreadID().set(std::nullopt);
    workspace_.revealThreadsPanel();
    workspace_.router().changeDestination();
}

}  // namespace vesk
