#include "core/addressbar/address_chip_facts.h"

#include <algorithm>

#include "core/grouping/tab_clustering.h"

namespace vesk {
namespace AddressChipFacts {

bool matches(const AddressChipFact::Scope& scope, const std::string& url) {
    switch (scope.type) {
        case AddressChipFact::Scope::Type::tab: return true;
        case AddressChipFact::Scope::Type::page:
            return !url.empty() && tab_clustering::normalizeURL(scope.page) == tab_clustering::normalizeURL(url);
        case AddressChipFact::Scope::Type::origin: {
            auto origin = SiteOrigin::fromURL(url);
            return origin && scope.site && *origin == *scope.site;
        }
    }
    return false;
}

std::optional<AddressChipFact> agentFact(const std::optional<std::string>& owner, const std::optional<std::string>& agentName,
                                         const std::optional<std::string>& projectPath) {
    if (!owner) return std::nullopt;
    AddressChipFact fact;
    fact.kind = AddressChipFact::Kind::agentOwner;
    fact.scope = AddressChipFact::Scope::anyPage();
    fact.glyph = {AddressChipFact::Glyph::Type::seal, *owner, seal_pigment::hashed(projectPath.value_or(*owner))};
    fact.label = agentName.value_or(*owner);
    return fact;
}

std::vector<AddressChipFact> visible(const BrowserTab& tab) {
    std::vector<AddressChipFact> facts;
    const auto& mirrored = tab.agentTab.get();
    auto agent = mirrored ? agentFact(tab.agentOwner, mirrored->agentName, mirrored->projectPath)
                          : agentFact(tab.agentOwner, std::nullopt, std::nullopt);
    if (agent) facts.push_back(std::move(*agent));
    for (const AddressChipFact& fact : tab.addressFacts.get()) facts.push_back(fact);
    std::erase_if(facts, [&tab](const AddressChipFact& fact) { return !matches(fact.scope, tab.url.get()); });
    std::stable_sort(facts.begin(), facts.end(), [](const auto& a, const auto& b) { return a.kind < b.kind; });
    return facts;
}

}  // namespace AddressChipFacts

namespace AddressChipLabel {

std::optional<double> room(double chipWidth, AddressChipFact::Glyph::Type glyph) {
    double glyphWidth = glyph == AddressChipFact::Glyph::Type::symbol ? 12 : 14;
    double left = std::min(chipWidth, kMaximumWidth) - 6 - glyphWidth - 4 - 8;
    if (left < kMinimumLabel) return std::nullopt;
    return left;
}

}  // namespace AddressChipLabel
}  // namespace vesk
