#pragma once
// A comparison model over a real hub, a fake agent, fake pages and a test window whose tabs are
// named shop, store, mart … (https://shop.example/ …).

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/browser/window_fixture.h"
#include "core/comparison/fake_comparison_pages.h"
#include "core/history/fake_intelligence.h"
#include "core/comparison/tab_comparison_model.h"
#include "core/threads/hub_fakes.h"
#include "core/toasts/announcement.h"
#include "support/testing.h"

namespace vesk::testing {

class ComparisonTest : public ::testing::Test {
protected:
    ComparisonTest() {
        hub.load();
        runUntil([&] { return hub.isLoaded.get(); });
        announcement::setSpeaker([this](const std::string& text, int) { spoken.push_back(text); });
    }
    ~ComparisonTest() override { announcement::setSpeaker(nullptr); }

    // A page whose text states its price, colour and weight.
    static tab_comparison::Extract pageOf(const std::string& title, const std::string& price, const std::string& colour) {
        return {title, "", "", {{"Price " + price, tab_comparison::Extract::Kind::number}, {"Colour " + colour, tab_comparison::Extract::Kind::pair}}, {}};
    }
    void givePages(const std::vector<std::string>& names) {
        const char* prices[] = {"$899", "$999", "$1,099", "$1,199", "$1,299", "$1,399"};
        for (std::size_t i = 0; i < names.size(); ++i) {
            window.page(names[i]);
            pages.extracts["https://" + names[i] + ".example/"] = pageOf(names[i] + " page", prices[i], "Silver");
        }
    }
    static std::string answerFor(int tabs, const std::string& subject = "Laptops") {
        const char* prices[] = {"$899", "$999", "$1,099", "$1,199", "$1,299", "$1,399"};
        Json cells = Json::array();
        for (int i = 0; i < tabs; ++i)
            cells.push_back({{"tab", "T" + std::to_string(i + 1)}, {"value", prices[i]}, {"quote", std::string("Price ") + prices[i]}});
        return Json{{"subject", subject}, {"summary", "Prices differ."}, {"rows", Json::array({{{"label", "Price"}, {"cells", cells}}})}}.dump();
    }
    std::vector<std::string> ids(const std::vector<std::string>& names) const {
        std::vector<std::string> out;
        for (const auto& name : names) out.push_back(window.id(name));
        return out;
    }
    const Comparison& comparison(const std::string& threadID) { return *hub.thread(threadID)->comparison; }
    bool idle(const std::string& threadID) { return !model.activity.get().contains(threadID) && !model.isRunning(threadID); }
    std::optional<TabComparisonModel::Activity> activityOf(const std::string& threadID) {
        auto found = model.activity.get().find(threadID);
        return found == model.activity.get().end() ? std::nullopt : std::optional(found->second);
    }

    TempFolder temp;
    AgentThreadStore store{temp / "Threads"};
    FakeLauncher launcher;
    FakeChanges changes;
    AgentHub hub{launcher, store, changes, temp / "AgentAnalysis"};
    FakeIntelligence client;
    SensitivePageDetector detector;
    ModelInputFilter filter{detector};
    FakeComparisonPages pages;
    IntelligenceAvailability availability = IntelligenceAvailability::ready;
    int panelsShown = 0;
    std::vector<std::string> spoken;
    Window window{"shop store mart deli cafe bank pub bar inn"};
    TabComparisonModel model{{hub, client, filter, pages, [this] { return availability; }, [] { return AgentProvider::claude; },
                              [this] { ++panelsShown; },
                              [](bool dark) { return dark ? VeskRGBA{0.4, 0.6, 1, 0.9} : VeskRGBA{0, 0.4, 0.9, 1}; }}};
};

}  // namespace vesk::testing
