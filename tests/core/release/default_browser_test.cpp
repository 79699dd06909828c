#include <map>

#include "core/release/default_browser.h"
#include "support/testing.h"

namespace vesk {
namespace {

using Kind = DefaultBrowser::Status::Kind;

struct FakeRegistry : DefaultAppRegistry {
    std::map<std::string, Handler> handlers;
    std::vector<std::string> requests;
    std::optional<std::string> refuseWith;

    std::optional<Handler> handler(const std::string& scheme) override {
        auto it = handlers.find(scheme);
        return it == handlers.end() ? std::nullopt : std::optional(it->second);
    }
    std::optional<std::string> makeDefault(const std::string& identifier, const std::string& scheme) override {
        requests.push_back(scheme);
        if (refuseWith) return refuseWith;
        handlers[scheme] = {identifier, "Vesk"};
        return std::nullopt;
    }
};

const DefaultAppRegistry::Handler kVesk{"vesk.desktop", "Vesk"};
const DefaultAppRegistry::Handler kOther{"firefox-esr.desktop", "Firefox ESR.app"};

TEST(DefaultBrowser, NamesTheHandlerOfWebAddresses) {
    struct Case {
        std::map<std::string, DefaultAppRegistry::Handler> handlers;
        DefaultBrowser::Status status;
    };
    const Case cases[] = {
        {{{"http", kVesk}, {"https", kVesk}}, {Kind::vesk, ""}},
        {{{"http", kVesk}, {"https", kOther}}, {Kind::other, "Firefox ESR"}},
        {{{"http", kOther}}, {Kind::other, "Firefox ESR"}},
        {{}, {Kind::none, ""}},
    };
    for (const auto& c : cases) {
        auto registry = std::make_unique<FakeRegistry>();
        registry->handlers = c.handlers;
        DefaultBrowser browser(std::move(registry), "vesk.desktop");
        EXPECT_EQ(browser.status().get(), c.status);
    }
}

TEST(DefaultBrowser, RequestsOnlyWhatIsMissingAndStopsAtARefusal) {
    auto registry = std::make_unique<FakeRegistry>();
    auto* fake = registry.get();
    fake->handlers = {{"http", kVesk}, {"https", kOther}};
    DefaultBrowser browser(std::move(registry), "vesk.desktop");
    browser.makeDefault();
    EXPECT_EQ(fake->requests, std::vector<std::string>{"https"});
    EXPECT_EQ(browser.status().get().kind, Kind::vesk);
    EXPECT_FALSE(browser.failure().get());

    fake->handlers = {{"http", kOther}, {"https", kOther}};
    fake->requests.clear();
    fake->refuseWith = "denied";
    browser.makeDefault();
    EXPECT_EQ(fake->requests, std::vector<std::string>{"http"});
    EXPECT_EQ(browser.failure().get(), std::string(DefaultBrowser::kFailure));
    EXPECT_FALSE(browser.isRequesting().get());

    DefaultBrowser unbundled(std::make_unique<FakeRegistry>(), std::nullopt);
    EXPECT_FALSE(unbundled.canRequest());
    unbundled.makeDefault();
    EXPECT_FALSE(unbundled.failure().get());
}

}  // namespace
}  // namespace vesk
