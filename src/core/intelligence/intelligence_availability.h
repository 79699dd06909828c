#pragma once
// Whether an agent can answer intelligence calls now.

namespace vesk {

enum class IntelligenceAvailability { checking, ready, unavailable };

}  // namespace vesk
