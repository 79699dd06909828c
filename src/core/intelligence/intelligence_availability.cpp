#include "core/intelligence/intelligence_availability.h"

#include "core/agents/agent_runtime.h"

namespace vesk::intelligence_availability {

IntelligenceAvailability of(const AgentRuntime& runtime) {
    if (!runtime.readyProviders().empty()) return IntelligenceAvailability::ready;
    return runtime.isCheckingInstallations.get() ? IntelligenceAvailability::checking : IntelligenceAvailability::unavailable;
}

}  // namespace vesk::intelligence_availability
