#pragma once
// What the thread views, their actions and the comparisons in a thread reach of the workspace: the
// models they read and drive and the few workspace actions a thread offers. Main loop only.

#include <string>

#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/records/agent_types.h"

namespace vesk {

class AgentHub;
class AgentRuntime;
class ComposerModel;
class ModelInputFilter;
class Preferences;
class ProjectLibrary;
class TabComparisonModel;
class TaskDispatch;
class ThreadsNavigator;
struct AgentThread;
struct SealBook;

class ThreadsWorkspace {
public:
    virtual ~ThreadsWorkspace() = default;

    // The shared models.
    virtual AgentHub& hub() = 0;
    virtual ThreadsNavigator& threadsNavigator() = 0;
    virtual ProjectLibrary& projectLibrary() = 0;
    virtual AgentRuntime& runtime() = 0;
    virtual Preferences& preferences() = 0;
    virtual ModelInputFilter& inputFilter() = 0;
    virtual TaskDispatch& taskDispatch() = 0;
    // The agent of the next task.
    virtual Published<AgentProvider>& provider() = 0;
    // Made on first use.
    virtual ComposerModel& composer() = 0;
    virtual TabComparisonModel& comparisons() = 0;

    // The project's name, the page's host, "Anywhere" or "Question".
    virtual std::string destinationName(const AgentThread& thread) = 0;
    // Changes the destination and brings the task back in the composer.
    virtual void sendToAnotherProject(std::string threadID) = 0;
    virtual const SealBook& projectSeals() = 0;
    // Expires when the workspace goes.
    virtual Lifetime::Watch lifetime() const = 0;
};

}  // namespace vesk
