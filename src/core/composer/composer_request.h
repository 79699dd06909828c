#pragma once
// The router's request for what the note holds: its text, agent and access, a loader for the page
// or tab group it is about, and the context its chips add (pointed elements, links, a selection,
// the pages read). A pure builder over what the note hands it. Main loop only.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/browser/browser_model.h"
#include "core/composer/composer_chip.h"
#include "core/composer/composer_records.h"
#include "core/intelligence/model_input_filter.h"
#include "core/routing/project_router.h"

namespace vesk {

struct ComposerRequestInputs {
    std::string text;  // as typed; the request's text is trimmed
    ComposerDestination destination;
    std::vector<ComposerChip> chips;
    AgentProvider provider = AgentProvider::codex;
    AgentAccess access = AgentAccess::readOnly;
    std::optional<std::string> editsAllowedIn;
    bool allowWebsiteInteraction = false;
    TabPointer page;                         // the front page the task can be about
    std::optional<ComposerAttachment> tabs;  // the attached tab group
    std::weak_ptr<BrowserModel> window;      // the tab group's window
    std::vector<std::string> evidence;       // what the router may weigh (the dev servers' facts)
    std::optional<SentReading> reading;
    std::vector<std::string> readingEvidence;
};

// What the request is checked and named against: the filter for page content, the library's
// projects for a pointed element's project and the folder of the elements' pictures.
struct ComposerRequestServices {
    ModelInputFilter& inputFilter;
    const std::vector<AgentProject>& projects;
    const std::filesystem::path& draftsDirectory;
};

namespace composer_request {

ProjectRouter::Request make(const ComposerRequestInputs& inputs, const ComposerRequestServices& services);

}  // namespace composer_request

}  // namespace vesk
