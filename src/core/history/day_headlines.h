#pragma once
// The one sentence at the top of a day in History: the signature that ties it to the episodes it
// describes, the prompt that asks an agent for it and the clean-up of the answer.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/history/day_summary.h"
#include "core/wording/calendar.h"

namespace vesk::day_headlines {

inline constexpr int kWordsAsked = 22;
inline constexpr std::size_t kWordCap = 30;
inline constexpr std::size_t kLengthCap = 260;
inline constexpr double kTodayRewritePause = 3600;

// 24 lower-case hexadecimal digits over the episodes' ids, visit counts and titles.
std::string signature(const std::vector<TimelineEpisode>& episodes);
// `pages` counts the loaded visits of each episode id; an episode it lacks shows its number of ids.
std::string prompt(const std::vector<TimelineEpisode>& episodes, const std::map<std::string, std::int64_t>& pages,
                   Date day, const Calendar& calendar);
// The answer's headline on one line, without quotes, at most 30 words and 260 characters, ending
// in punctuation; throws BrowsingIntelligenceError.
std::string validated(const std::string& answer);

}  // namespace vesk::day_headlines

namespace vesk::history_sites {

// The host of a site name as a user types it ("www." dropped); nothing unless it has a dot or is localhost.
std::optional<std::string> normalized(std::string_view typed);

}  // namespace vesk::history_sites
