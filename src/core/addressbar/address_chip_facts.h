#pragma once
// Which of a tab's facts the chip shows for the page now shown, the agent fact made from the
// tab's agent owner each time, and how much of a fact's label fits in the chip.

#include <optional>
#include <string>
#include <vector>

#include "core/browser/browser_tab.h"

namespace vesk {

namespace AddressChipFacts {
// Whether a scope applies to a page address (the tab's current `url`).
bool matches(const AddressChipFact::Scope& scope, const std::string& url);
// The agent fact of an agent-driven tab; the pigment comes from the project folder when known,
// else the owner; the label is the agent's name when known, else the owner.
std::optional<AddressChipFact> agentFact(const std::optional<std::string>& owner, const std::optional<std::string>& agentName,
                                         const std::optional<std::string>& projectPath);
// The tab's facts for its page, the agent fact first among equals, ordered by kind.
std::vector<AddressChipFact> visible(const BrowserTab& tab);
}  // namespace AddressChipFacts

namespace AddressChipLabel {
inline constexpr double kChipHeight = 24;
inline constexpr double kMaximumWidth = 200;
inline constexpr double kMinimumLabel = 36;
inline constexpr double kSymbolLabelLimit = 170;
// The width left for the label in a chip of `chipWidth` beside the glyph; none when under 36.
std::optional<double> room(double chipWidth, AddressChipFact::Glyph::Type glyph);
}  // namespace AddressChipLabel

}  // namespace vesk
