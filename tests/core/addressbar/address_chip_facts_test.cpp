#include <gtest/gtest.h>

#include "core/addressbar/address_chip_facts.h"

namespace vesk {
namespace {

using Fact = AddressChipFact;
using Scope = AddressChipFact::Scope;

Fact fact(Fact::Kind kind, Scope scope, const std::string& label) {
    Fact made;
    made.kind = kind;
    made.scope = std::move(scope);
    made.label = label;
    return made;
}

std::vector<std::string> labels(const std::vector<Fact>& facts) {
    std::vector<std::string> out;
    for (const Fact& each : facts) out.push_back(each.label);
    return out;
}

TEST(AddressChipFacts, ScopesMatchPages) {
    struct Case {
        Scope scope;
        std::string url;
        bool matches;
    };
    SiteOrigin local("http", "localhost", 3000);
    for (const Case& each : std::vector<Case>{
             {Scope::anyPage(), "", true},
             {Scope::onPage("https://a.test/x"), "https://A.test/x/#top", true},
             {Scope::onPage("https://a.test/x"), "", false},
             {Scope::onPage("https://a.test/x"), "https://a.test/y", false},
             {Scope::origin(local), "http://localhost:3000/admin", true},
             {Scope::origin(local), "http://localhost:3001/", false},
             {Scope::origin(local), "https://localhost:3000/", false},
             {Scope::origin(local), "file:///tmp/x", false},
         }) {
        EXPECT_EQ(AddressChipFacts::matches(each.scope, each.url), each.matches) << each.url;
    }
}

TEST(AddressChipFacts, StoredFactsOnePerKindAndTheAgentFirst) {
    BrowserTab tab(SavedTab::fresh());
    EXPECT_TRUE(AddressChipFacts::visible(tab).empty());
    tab.url.set("https://a.test/x");
    int published = 0;
    auto connection = tab.addressFacts.observe([&] { ++published; });
    tab.setAddressFact(fact(Fact::Kind::keptPassages, Scope::onPage("https://a.test/x"), "3 kept"));
    tab.setAddressFact(fact(Fact::Kind::sinceVisit, Scope::onPage("https://a.test/other"), "elsewhere"));
    tab.setAddressFact(fact(Fact::Kind::keptPassages, Scope::onPage("https://a.test/x"), "4 kept"));
    EXPECT_EQ(labels(AddressChipFacts::visible(tab)), std::vector<std::string>{"4 kept"});
    tab.removeAddressFact(Fact::Kind::devServer);
    EXPECT_EQ(published, 3);
    tab.agentOwner = "Fix login";
    EXPECT_EQ(labels(AddressChipFacts::visible(tab)), (std::vector<std::string>{"Fix login", "4 kept"}));
    tab.url.set("");
    EXPECT_EQ(labels(AddressChipFacts::visible(tab)), std::vector<std::string>{"Fix login"});
    connection.disconnect();
}

TEST(AddressChipFacts, AgentPigmentsAndLabelRoom) {
    auto first = AddressChipFacts::agentFact("Task A", "Codex", "/p/shop");
    auto second = AddressChipFacts::agentFact("Task B", std::nullopt, "/p/shop");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->glyph.pigment, second->glyph.pigment);
    EXPECT_EQ(first->label, "Codex");
    EXPECT_EQ(second->label, "Task B");
    EXPECT_EQ(AddressChipFacts::agentFact("Task C", std::nullopt, std::nullopt)->glyph.pigment, seal_pigment::hashed("Task C"));
    EXPECT_FALSE(AddressChipFacts::agentFact(std::nullopt, "Codex", "/p"));
    EXPECT_EQ(AddressChipLabel::room(200, Fact::Glyph::Type::symbol), 170.0);
    EXPECT_EQ(AddressChipLabel::room(200, Fact::Glyph::Type::seal), 168.0);
    EXPECT_EQ(AddressChipLabel::room(65, Fact::Glyph::Type::symbol), std::nullopt);
    EXPECT_EQ(AddressChipLabel::room(66, Fact::Glyph::Type::symbol), 36.0);
}

}  // namespace
}  // namespace vesk
