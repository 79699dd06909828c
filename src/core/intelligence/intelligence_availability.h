#pragma once
// Whether an agent can answer intelligence calls now.

namespace vesk {

class AgentRuntime;

enum class IntelligenceAvailability { checking, ready, unavailable };

namespace intelligence_availability {

// Ready when some tool is ready; checking while the tools are still being looked for.
IntelligenceAvailability of(const AgentRuntime& runtime);

}  // namespace intelligence_availability
}  // namespace vesk
