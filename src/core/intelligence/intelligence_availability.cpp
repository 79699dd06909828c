/*
 * Boils the runtime's per-tool state down to one answer, tested in order of priority: a ready tool
 * wins even while other tools are still being looked for.
 */
#include "core/intelligence/intelligence_availability.h"

#include "core/agents/agent_runtime.h"

namespace vesk::intelligence_availability {

IntelligenceAvailability of(const AgentRuntime& runtime) {
    if (!runtime.readyProviders().empty()) return IntelligenceAvailability::ready;
    if (runtime.isCheckingInstallations.get()) return IntelligenceAvailability::checking;
    for (const auto& [provider, status] : runtime.providers.get()) {
        // Installed, its sign-in not read yet.
        if (status.installation && !status.authentication) return IntelligenceAvailability::checking;
    }
    // Tools without an installation are skipped above, so they never keep the answer at checking.
    return IntelligenceAvailability::unavailable;
}

}  // namespace vesk::intelligence_availability
