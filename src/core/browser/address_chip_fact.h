#pragma once
// One fact about the page a tab shows, told by the chip beside the address: an agent drives the
// tab, a dev server serves the page, what changed since the last visit, kept passages. Other
// areas store facts on the tab; the address bar picks the ones that apply to the shown page.

#include <functional>
#include <optional>
#include <string>

#include "core/seals/seal_pigment.h"
#include "core/site/site_origin.h"

namespace vesk {

struct AddressChipFact {
    // Also the order of facts in the chip and its popover.
    enum class Kind { agentOwner = 0, devServer = 1, sinceVisit = 2, keptPassages = 3, blockedContent = 4 };

    // Which page addresses the fact applies to: a web origin, one page, or whatever the tab shows.
    struct Scope {
        enum class Type { origin, page, tab };
        Type type = Type::tab;
        std::optional<SiteOrigin> site;
        std::string page;
        bool operator==(const Scope&) const = default;
        static Scope origin(SiteOrigin site) { return {Type::origin, std::move(site), {}}; }
        static Scope onPage(std::string address) { return {Type::page, std::nullopt, std::move(address)}; }
        static Scope anyPage() { return {}; }
    };

    // The mark before the label: a seal of a name and pigment, or a symbol.
    struct Glyph {
        enum class Type { seal, symbol };
        Type type = Type::symbol;
        std::string name;
        SealPigment pigment = SealPigment::ultramarine;
        bool operator==(const Glyph&) const = default;
    };

    Kind kind = Kind::agentOwner;
    Scope scope;
    Glyph glyph;
    std::string label;
    // Runs when the chip is pressed while its popover is closed.
    std::function<void()> onPress;
};

}  // namespace vesk
