/*
 * Checks how the app finds out whether it is the default browser and how it asks to become it,
 * mostly against an in-memory registry. The browser object owns the registry, reads a handler for
 * http and for https, and requests just the schemes it doesn't hold yet. Results come back through
 * the observable status, failure and requesting values. The last test uses the real desktop
 * registry with a temporary data folder.
 */
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include <glib.h>

#include "core/release/default_browser.h"
#include "support/testing.h"

namespace vesk {
namespace {

using Kind = DefaultBrowser::Status::Kind;

// A successful request changes the handlers map, so a status read afterwards sees the new default
// as it would on a real desktop.
struct FakeRegistry : DefaultAppRegistry {
    std::map<std::string, Handler> handlers;
    std::vector<std::string> requests;
    std::optional<std::string> refuseWith;
    std::set<std::string> installed{"vesk.desktop"};

    std::optional<Handler> handler(const std::string& scheme) override {
        auto it = handlers.find(scheme);
        return it == handlers.end() ? std::nullopt : std::optional(it->second);
    }
    bool knows(const std::string& identifier) override { return installed.contains(identifier); }
    std::optional<std::string> makeDefault(const std::string& identifier, const std::string& scheme) override {
        // Recorded before the refusal check, so a refused request still shows in the list and the
        // tests can tell where asking stopped.
        requests.push_back(scheme);
        if (refuseWith) return refuseWith;
        handlers[scheme] = {identifier, "Vesk"};
        return std::nullopt;
    }
};

const DefaultAppRegistry::Handler kVesk{"vesk.desktop", "Vesk"};
const DefaultAppRegistry::Handler kOther{"firefox-esr.desktop", "Firefox ESR.app"};

// Both schemes must belong to the app before it counts as the default; with http alone, the status
// names the other holder of https. The ".app" ending of that handler's name is removed for
// display. With no handlers at all the kind is none.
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
    // The browser takes ownership of the registry, so this plain pointer is valid only as long as
    // the browser lives.
    auto* fake = registry.get();
    fake->handlers = {{"http", kVesk}, {"https", kOther}};
    DefaultBrowser browser(std::move(registry), "vesk.desktop");
    browser.makeDefault();
    EXPECT_EQ(fake->requests, std::vector<std::string>{"https"});
    EXPECT_EQ(browser.status().get().kind, Kind::vesk);
    EXPECT_FALSE(browser.failure().get());

    // The handlers change behind the browser's back, so the second call must read them afresh
    // instead of relying on its earlier status. http is asked first and refused, and https is then
    // never requested.
    fake->handlers = {{"http", kOther}, {"https", kOther}};
    fake->requests.clear();
    fake->refuseWith = "denied";
    browser.makeDefault();
    EXPECT_EQ(fake->requests, std::vector<std::string>{"http"});
    // The failure shown is the app's own fixed text, not the registry's "denied".
    EXPECT_EQ(browser.failure().get(), std::string(DefaultBrowser::kFailure));
    EXPECT_FALSE(browser.isRequesting().get());

    // Without an identifier there is nothing to register, so the call does nothing and reports no
    // failure.
    DefaultBrowser unbundled(std::make_unique<FakeRegistry>(), std::nullopt);
    EXPECT_FALSE(unbundled.canRequest());
    unbundled.makeDefault();
    EXPECT_FALSE(unbundled.failure().get());
}

TEST(DefaultBrowser, SaysWhyItCannotAsk) {
    struct Case {
        std::optional<std::string> identifier;
        std::set<std::string> installed;
        std::optional<std::string> reason;
    };
    // A missing identifier is reported first, even though the registry knows the desktop file.
    // With an identifier, the file must also be installed. In the last case no handlers are set,
    // so makeDefault() has schemes to request and the list isn't empty.
    const Case cases[] = {
        {std::nullopt, {"vesk.desktop"},
         "Vesk runs from its build folder, so it can't be the default browser. Install Vesk to make it the default."},
        {"vesk.desktop", {},
         "Vesk isn't installed for this desktop: no vesk.desktop file was found among its applications. Install Vesk "
         "to make it the default."},
        {"vesk.desktop", {"vesk.desktop"}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto registry = std::make_unique<FakeRegistry>();
        registry->installed = c.installed;
        auto* fake = registry.get();
        DefaultBrowser browser(std::move(registry), c.identifier);
        EXPECT_EQ(browser.unavailable(), c.reason) << c.identifier.value_or("(none)");
        EXPECT_EQ(browser.canRequest(), !c.reason);
        browser.makeDefault();
        EXPECT_EQ(fake->requests.empty(), c.reason.has_value()) << "a copy that cannot ask asks nothing";
    }
}

// The desktop's own lookup: a desktop file in the applications folder of a data folder is known.
TEST(DefaultBrowser, TheDesktopRegistryKnowsOnlyInstalledDesktopFiles) {
    testing::TempFolder data;
    std::filesystem::create_directories(data / "applications");
    // Exec names "true", a command normally on the PATH, because GIO doesn't load a desktop entry
    // whose program can't be found.
    std::ofstream(data / "applications" / "vesk-test-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Vesk Test\nExec=true %U\n"
           "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
    // Read once, at the first lookup of this process.
    const char* before = g_getenv("XDG_DATA_DIRS");
    // The temporary folder goes in front and the existing folders stay, so other data lookups in
    // this process still work. When the variable is unset, the standard folders are written out,
    // since setting it would otherwise replace them.
    std::string dirs = data.path().string() + ":" + (before ? before : "/usr/local/share:/usr/share");
    g_setenv("XDG_DATA_DIRS", dirs.c_str(), true);
    auto registry = makeDesktopRegistry();
    EXPECT_TRUE(registry->knows("vesk-test-browser.desktop"));
    EXPECT_FALSE(registry->knows("vesk-not-installed.desktop"));
}

}  // namespace
}  // namespace vesk
