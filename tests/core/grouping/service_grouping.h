#pragma once
// Tab grouping over the real intelligence service of a runtime, with codex chosen and the files
// in a folder of the test's.

#include <filesystem>

#include "core/files/preferences.h"
#include "core/grouping/tab_grouping_coordinator.h"
#include "core/intelligence/intelligence_service.h"
#include "core/intelligence/intelligence_settings.h"

namespace vesk::testing {

struct ServiceGrouping {
    ServiceGrouping(AgentRuntime& runtime, const std::filesystem::path& folder, const std::filesystem::path& project)
        : defaults(folder / "preferences.json"), service(runtime, codexChosen(settings), project) {}

    TabGroupingCoordinator::Options options(const std::filesystem::path& folder) {
        TabGroupingCoordinator::Options made;
        made.file = folder / "Intelligence" / "tab-groups.json";
        made.inputFilter = &filter;
        return made;
    }

    Preferences defaults;
    IntelligenceSettings settings{defaults};
    IntelligenceService service;
    SensitivePageDetector detector;
    ModelInputFilter filter{detector};

private:
    static IntelligenceSettings& codexChosen(IntelligenceSettings& settings) {
        settings.setIntelligenceProvider(AgentProvider::codex);
        return settings;
    }
};

}  // namespace vesk::testing
