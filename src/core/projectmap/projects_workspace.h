#pragma once
// What the projects map and the Projects screen ask of the workspace that owns the shared models:
// the seals and names it makes of them, a project's threads and the actions on a project. Main
// loop only.

#include <string>
#include <vector>

#include "core/base/lifetime.h"
#include "core/sessions/records.h"
#include "core/threads/agent_thread.h"

namespace vesk {

struct SealBook;

class ProjectsWorkspace {
public:
    virtual ~ProjectsWorkspace() = default;

    // The seal of every project of the library.
    virtual const SealBook& projectSeals() = 0;
    // The project's name, the page's host, "Anywhere" or "Question".
    virtual std::string destinationName(const AgentThread& thread) = 0;
    // The project's threads.
    virtual std::vector<AgentThread> threads(const AgentProject& project) = 0;

    // A click on a project: aims a typed task that follows no thread at it, else opens it.
    virtual void clickProject(const AgentProject& project) = 0;
    // Shows its latest thread or newest session; without either, starts a new task in it.
    virtual void openProject(const AgentProject& project) = 0;
    // Aims the composer at the project for a new task.
    virtual void newTask(const AgentProject& project) = 0;
    // Sends the composer's typed text to the project as a new task; with nothing typed, a new task there.
    virtual void sendTyped(const AgentProject& project) = 0;
    // Selects the thread in the threads panel; `focusReply` also puts the focus in its reply.
    virtual void showThread(std::string threadID, bool focusReply) = 0;

    // Expires when the workspace goes.
    virtual Lifetime::Watch lifetime() const = 0;
};

}  // namespace vesk
