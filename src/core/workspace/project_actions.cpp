#include "core/workspace/project_actions.h"

#include <filesystem>

#include <glib.h>

#include "core/composer/composer_model.h"
#include "core/desktop/desktop_folder.h"
#include "core/text/unicode.h"

namespace vesk {

std::string ProjectActions::destinationName(const AgentThread& thread) {
    if (thread.comparison) return "Compare " + std::to_string(thread.comparison->tabs.size());
    if (thread.kind == AgentThread::Kind::page) {
        std::string host;
        if (thread.page) {
            if (gchar* found = g_uri_parse_scheme(thread.page->url.c_str())) {
                g_free(found);
                if (GUri* uri = g_uri_parse(thread.page->url.c_str(), G_URI_FLAGS_NONE, nullptr)) {
                    if (const char* name = g_uri_get_host(uri)) host = name;
                    g_uri_unref(uri);
                }
            }
        }
        return host.empty() ? "Question" : host;
    }
    if (models_.anywhere.contains(thread.projectPath)) return "Anywhere";
    if (auto id = models_.library.projectID(thread.projectPath)) {
        for (const auto& project : models_.library.projects.get()) {
            if (project.path == *id) return project.name;
        }
    }
    return std::filesystem::path(thread.projectPath).filename().string();
}

void ProjectActions::revealThreadsPanel() {
    if (auto front = models_.frontBrowser.lock()) {
        front->threadsPanelVisible.set(true);
    } else {
        threadsPanelWithoutWindow_ = true;
    }
}

void ProjectActions::toggleThreadsPanel() {
    if (auto front = models_.frontBrowser.lock()) {
        front->threadsPanelVisible.set(!front->threadsPanelVisible.get());
    } else {
        threadsPanelWithoutWindow_ = !threadsPanelWithoutWindow_;
    }
}

void ProjectActions::showThread(std::string threadID, bool focusReply) {
    if (!models_.hub.thread(threadID)) return;
    models_.hub.selectedThreadID.set(threadID);
    revealThreadsPanel();
    if (focusReply) models_.threadsNavigator.replyFocus.set(threadID);
}

void ProjectActions::continueThread(std::string threadID) {
    if (!models_.hub.thread(threadID)) return;
    models_.hub.selectedThreadID.set(threadID);
    models_.targetThreadID.set(threadID);
}

int ProjectActions::deleteThreads(std::optional<Date> since) {
    int count = models_.hub.deleteThreads(since);
    const auto& target = models_.targetThreadID.get();
    if (target && !models_.hub.thread(*target)) models_.targetThreadID.set(std::nullopt);
    return count;
}

std::vector<AgentThread> ProjectActions::threads(const AgentProject& project) {
    std::vector<AgentThread> list;
    bool isAnywhere = project.path == models_.anywhere.root().string();
    for (const auto& thread : models_.hub.threads.get()) {
        if (thread.kind != AgentThread::Kind::project) continue;
        bool belongs = isAnywhere ? models_.anywhere.contains(thread.projectPath)
                                  : models_.library.projectID(thread.projectPath) == project.path;
        if (belongs) list.push_back(thread);
    }
    return list;
}

void ProjectActions::stopFocusedTask() {
    auto focused =
        models_.hub.selectedThreadID.get() ? models_.hub.selectedThreadID.get() : models_.targetThreadID.get();
    if (focused && models_.hub.busyThreadIDs.get().contains(*focused)) models_.hub.stop(*focused);
}

bool ProjectActions::openInTerminal(const AgentProject& project) { return desktop_folder::openTerminal(project.path); }

std::optional<AgentProject> ProjectActions::importProject(const std::string& folder) {
    try {
        return models_.library.importDirectory(folder);
    } catch (const std::exception& failure) {
        models_.error.set(failure.what());
        return std::nullopt;
    }
}

const AgentThread* ProjectActions::targetThread() const {
    const auto& target = models_.targetThreadID.get();
    return target ? models_.hub.thread(*target) : nullptr;
}

void ProjectActions::chooseProject(const std::optional<AgentProject>& project) {
    models_.targetProjectID.set(project ? std::optional(project->path) : std::nullopt);
    models_.targetThreadID.set(std::nullopt);
}

void ProjectActions::clickProject(const AgentProject& project) {
    ComposerModel& composer = host_.composer();
    bool typed = composer.text.get().find_first_not_of(" \t\r\n\v\f") != std::string::npos;
    if (typed && !targetThread()) {
        composer.choose(project);
        return;
    }
    openProject(project);
}

void ProjectActions::openProject(const AgentProject& project) {
    auto threads = this->threads(project);
    std::optional<std::string> chosen;
    const AgentSession* session = project.sessions.empty() ? nullptr : &project.sessions.front();
    if (!threads.empty() && (!session || threads.front().updatedAt >= session->modifiedAt)) {
        chosen = threads.front().id;
    } else if (session) {
        chosen = models_.hub.open(*session, project.path);
    }
    if (chosen) models_.hub.selectedThreadID.set(*chosen);
    if (auto window = host_.composer().browser()) {
        models_.threadsNavigator.openFullThread(chosen, project.path, *window);
        return;
    }
    if (!chosen) {
        newTask(project);
        return;
    }
    continueThread(*chosen);
    revealThreadsPanel();
}

void ProjectActions::newTask(const AgentProject& project) {
    models_.targetThreadID.set(std::nullopt);
    chooseProject(project);
    host_.composer().choose(project);
}

void ProjectActions::sendTyped(const AgentProject& project) {
    ComposerModel& composer = host_.composer();
    if (unicode::trimmed(composer.text.get()).empty()) {
        newTask(project);
        return;
    }
    models_.targetThreadID.set(std::nullopt);
    composer.choose(project);
    composer.send(false);
}

}  // namespace vesk
