#pragma once
// What the composer reaches of the workspace that owns it: the shared models it reads and drives
// and the target of the next task (`ComposerWorkspace`, a record), and the few workspace actions a
// send needs (`ComposerActions`). Main loop only.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/agents/agent_runtime.h"
#include "core/agents/anywhere_workspace.h"
#include "core/base/dates.h"
#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/composer/composer_services.h"
#include "core/embeddings/embedding_index.h"
#include "core/history/history_model.h"
#include "core/intelligence/intelligence_settings.h"
#include "core/intelligence/model_input_filter.h"
#include "core/projects/project_library.h"
#include "core/records/agent_types.h"
#include "core/routing/project_router.h"
#include "core/seals/seal_book.h"
#include "core/threads/agent_hub.h"
#include "core/threads/agent_thread.h"

namespace vesk {

class ComposerActions {
public:
    virtual ~ComposerActions() = default;

    // The thread the next task's target names, while it exists.
    virtual const AgentThread* targetThread() const = 0;
    // The project's name, the page's host, "Anywhere" or "Question".
    virtual std::string destinationName(const AgentThread& thread) = 0;
    // The project's threads.
    virtual std::vector<AgentThread> threads(const AgentProject& project) = 0;
    virtual void prepareRouting() = 0;
    virtual void checkAgentsAgain(Date now) = 0;
    virtual const SealBook& projectSeals() = 0;
    // The front window's threads panel, or the next window's when none is in front.
    virtual void revealThreadsPanel() = 0;
    // Expires when the workspace goes.
    virtual Lifetime::Watch lifetime() const = 0;
};

struct ComposerWorkspace {
    // The shared models.
    ProjectRouter& router;
    AgentRuntime& runtime;
    ProjectLibrary& projectLibrary;
    AgentHub& hub;
    HistoryModel& history;
    const std::shared_ptr<EmbeddingIndex>& embeddings;
    ModelInputFilter& inputFilter;
    AnywhereWorkspace& anywhere;
    IntelligenceSettings& intelligenceSettings;
    // Where pointed-element pictures are kept; held tasks live beside it.
    const std::filesystem::path& draftsDirectory;

    // The target of the next task, the message to show, the overlay flags and the map's route line.
    Published<AgentProvider>& provider;
    Published<AgentAccess>& access;
    Published<bool>& allowWebsiteInteraction;
    Published<std::optional<std::string>>& targetProjectID;
    Published<std::optional<std::string>>& targetThreadID;
    Published<std::optional<std::string>>& error;
    ComposerOverlayState& composerOverlay;
    ProjectsScreenState& projectsScreen;

    ComposerActions& actions;
};

}  // namespace vesk
