#pragma once
// What a click, a menu or the map does with a project or a thread: aim the next task at it, open
// its latest thread or session, send the typed task to it, show a thread, and the threads panel
// asked for before any window is in front. Behind `ProjectsWorkspace` for the projects map and
// screen; the workspace owns one. Main loop only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/agents/anywhere_workspace.h"
#include "core/base/dates.h"
#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/browser/browser_model.h"
#include "core/projectmap/projects_workspace.h"
#include "core/projects/project_library.h"
#include "core/threads/agent_hub.h"
#include "core/threads/threads_navigator.h"

namespace vesk {

class ComposerModel;

class ProjectActions final : public ProjectsWorkspace {
public:
    // The shared models and the target of the next task it reads and drives.
    struct Models {
        AgentHub& hub;
        ProjectLibrary& library;
        const AnywhereWorkspace& anywhere;
        ThreadsNavigator& threadsNavigator;
        Published<std::optional<std::string>>& targetProjectID;
        Published<std::optional<std::string>>& targetThreadID;
        Published<std::optional<std::string>>& error;
        const std::weak_ptr<BrowserModel>& frontBrowser;
    };

    // What the workspace makes for it: the composer on first use, the seals and its lifetime.
    class Host {
    public:
        virtual ~Host() = default;
        virtual ComposerModel& composer() = 0;
        virtual const SealBook& projectSeals() = 0;
        virtual Lifetime::Watch lifetime() const = 0;
    };

    ProjectActions(Models models, Host& host) : models_(models), host_(host) {}
    ProjectActions(const ProjectActions&) = delete;
    ProjectActions& operator=(const ProjectActions&) = delete;

    const SealBook& projectSeals() override { return host_.projectSeals(); }
    std::string destinationName(const AgentThread& thread) override;
    std::vector<AgentThread> threads(const AgentProject& project) override;
    // The thread `targetThreadID` names, while it exists.
    const AgentThread* targetThread() const;

    void clickProject(const AgentProject& project) override;
    // Shows its latest thread or newest session (the full-thread page of the composer's window,
    // else the threads panel); without either, starts a new task in it.
    void openProject(const AgentProject& project) override;
    void newTask(const AgentProject& project) override;
    void sendTyped(const AgentProject& project) override;
    void showThread(std::string threadID, bool focusReply) override;
    void continueThread(std::string threadID);
    void chooseProject(const std::optional<AgentProject>& project);
    int deleteThreads(std::optional<Date> since);
    void stopFocusedTask();
    // Adds the folder the user chose to the project library; a failure goes to `error`.
    std::optional<AgentProject> importProject(const std::string& folder);
    // Opens a terminal in the project's folder; false when no terminal could be started.
    static bool openInTerminal(const AgentProject& project);

    // The front window's threads panel, or the next window's when none is in front.
    void revealThreadsPanel();
    void toggleThreadsPanel();
    // The threads panel shows in the next window to come in front.
    bool threadsPanelWithoutWindow() const { return threadsPanelWithoutWindow_; }
    // That window came: true when its panel is to show.
    bool takeThreadsPanelWithoutWindow() { return std::exchange(threadsPanelWithoutWindow_, false); }

    Lifetime::Watch lifetime() const override { return host_.lifetime(); }

private:
    Models models_;
    Host& host_;
    bool threadsPanelWithoutWindow_ = false;
};

}  // namespace vesk
