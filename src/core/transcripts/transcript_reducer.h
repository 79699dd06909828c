#pragma once
// Folds stream events into a turn's transcript items.

#include <optional>
#include <vector>

#include "core/base/dates.h"
#include "core/transcripts/stream_event.h"
#include "core/transcripts/transcript_item.h"

namespace vesk {

struct TranscriptReducer {
    // Changes `items` in place; `at` is the time of the event, copied only into a tool step's
    // missing start or finish time. Never fails.
    static void apply(AgentStreamEvent event, std::vector<TranscriptItem>& items, std::optional<Date> at = std::nullopt);
};

}  // namespace vesk
