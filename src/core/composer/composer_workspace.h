#pragma once
// What the composer reaches of the workspace that owns it: the shared models it reads and drives,
// the target of the next task, and the few workspace actions a send needs. Main loop only.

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

class ComposerWorkspace {
public:
    virtual ~ComposerWorkspace() = default;

    // The shared models.
    virtual ProjectRouter& router() = 0;
    virtual AgentRuntime& runtime() = 0;
    virtual ProjectLibrary& projectLibrary() = 0;
    virtual AgentHub& hub() = 0;
    virtual HistoryModel& history() = 0;
    virtual const std::shared_ptr<EmbeddingIndex>& embeddings() = 0;
    virtual ModelInputFilter& inputFilter() = 0;
    virtual AnywhereWorkspace& anywhere() = 0;
    virtual IntelligenceSettings& intelligenceSettings() = 0;
    // Where pointed-element pictures are kept; held tasks live beside it.
    virtual const std::filesystem::path& draftsDirectory() = 0;

    // The target of the next task, the message to show, the overlay flags and the map's route line.
    virtual Published<AgentProvider>& provider() = 0;
    virtual Published<AgentAccess>& access() = 0;
    virtual Published<bool>& allowWebsiteInteraction() = 0;
    virtual Published<std::optional<std::string>>& targetProjectID() = 0;
    virtual Published<std::optional<std::string>>& targetThreadID() = 0;
    virtual Published<std::optional<std::string>>& error() = 0;
    virtual ComposerOverlayState& composerOverlay() = 0;
    virtual ProjectsScreenState& projectsScreen() = 0;

    // The thread `targetThreadID` names, while it exists.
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

}  // namespace vesk
