// The tool commands an agent task runs through the socket: tabs, open, navigate, read, click, type, close.

#include <algorithm>

#include "core/base/identifiers.h"
#include "web/agentbrowser/background_browser.h"

namespace vesk::web {
namespace {

using namespace std::chrono_literals;

// Shorter than the 25 second tool timeout set in connection(), so a page that never becomes ready
// is reported as a failure before the caller's own limit runs out.
constexpr auto kReadyWait = 15s;
constexpr const char* kNotOwnTab = "The tab does not belong to this task or has been closed.";
constexpr const char* kUrlRequired = "A URL is required.";

Json tabEntry(const BackgroundAgentTab& tab) {
    return {{"tab", tab.id}, {"title", tab.title()}, {"url", tab.url()}, {"status", tab.status()}};
}

// Loads `address`, waits for the page and answers its read.
void loadAndRead(std::shared_ptr<BackgroundAgentTab> tab, const std::string& address, CancelToken cancelled, Then done) {
    // An address that is refused throws before the tab changes, and becomes a failed outcome here
    // because callers expect errors through `done`.
    try {
        tab->beginNavigation(address);
    } catch (const BackgroundBrowserFailure& failure) {
        return done(Outcome::failure(failure.message()));
    }
    // The callback holds the tab, so it survives being closed while the page loads. A failed wait
    // is passed on without a read.
    tab->waitUntilReady(kReadyWait, cancelled, [tab, done](Outcome ready) {
        if (!ready.ok()) return done(ready);
        tab->snapshot(done);
    });
}

}  // namespace

// Permission is checked first, before any tab lookup. "tabs" and "open" need no existing tab;
// other commands must name one, so an unknown command without a valid tab gets the ownership error
// rather than "Unknown browser operation."
void BackgroundBrowser::execute(const std::string& command, const Json& args, const Capability& capability,
                                CancelToken cancelled, Then done) {
    if ((command == "click" || command == "type") && !capability.allowInteraction)
        return done(Outcome::failure(
            "Website interactions are disabled for this task. Enable Allow website interactions in Vesk before "
            "starting a new task."));
    if (command == "tabs") {
        Json list = Json::array();
        for (const auto& tab : tabsOf(capability.id)) list.push_back(tabEntry(*tab));
        return done(Outcome::success(Json{{"tabs", list}}));
    }
    if (command == "open") return open(args, capability, std::move(cancelled), std::move(done));

    auto tabID = normalizedUUID(json::string(args, "tab"));
    std::shared_ptr<BackgroundAgentTab> tab;
    if (tabID) {
        // The tab's connection must match as well as its id, so another task's tab gets the same
        // answer as one that does not exist.
        for (const auto& candidate : tabs())
            if (candidate->id == *tabID && candidate->connectionID == capability.id) {
                tab = candidate;
                break;
            }
    }
    if (!tab) return done(Outcome::failure(kNotOwnTab));
    if (tab->busy) return done(Outcome::failure("Another operation is running in this tab. Try again when it finishes."));
    // Set before the call because runOnTab() can finish at once, for instance when the url is
    // missing; setting it afterwards would leave the tab busy for good. It is cleared before
    // `done`, so a follow-up command is not refused.
    tab->busy = true;
    runOnTab(command, args, tab, std::move(cancelled), [tab, done](Outcome outcome) {
        tab->busy = false;
        done(std::move(outcome));
    });
}

void BackgroundBrowser::open(const Json& args, const Capability& capability, CancelToken cancelled, Then done) {
    // With 11 tabs a twelfth may open; with 12 the request is refused. The message spells the
    // number out, so it must change together with kMostTabsPerTask.
    if (tabsOf(capability.id).size() >= kMostTabsPerTask)
        return done(Outcome::failure("This task has 12 open tabs. Close one before opening another."));
    auto address = json::optionalString(args, "url");
    if (!address) return done(Outcome::failure(kUrlRequired));
    try {
        // Called only for its exception: a bad address is refused before a tab exists, so no blank
        // tab is left in the list.
        BackgroundAgentTab::destination(*address);
    } catch (const BackgroundBrowserFailure& failure) {
        return done(Outcome::failure(failure.message()));
    }
    auto tab = BackgroundAgentTab::create(capability.id, capability.owner, capability.agentName, capability.projectPath,
                                          capability.dataStore.get());
    // Listed before loading, so the tab is visible and counts towards the limit at once. It stays
    // listed if the load fails, until it is closed.
    tabs.update([&](auto& list) { list.push_back(tab); });
    loadAndRead(tab, *address, std::move(cancelled), std::move(done));
}

void BackgroundBrowser::runOnTab(const std::string& command, const Json& args, std::shared_ptr<BackgroundAgentTab> tab,
                                 CancelToken cancelled, Then done) {
    if (command == "read") return tab->snapshot(std::move(done));
    if (command == "navigate") {
        auto address = json::optionalString(args, "url");
        if (!address) return done(Outcome::failure(kUrlRequired));
        return loadAndRead(tab, *address, std::move(cancelled), std::move(done));
    }
    if (command == "click" || command == "type") {
        auto element = json::optionalString(args, "element");
        if (!element) return done(Outcome::failure("An element reference is required."));
        // Left empty for a click, which is how interact() tells a click from typing.
        std::optional<std::string> text;
        if (command == "type") {
            text = json::optionalString(args, "text");
            // The limit counts bytes, not characters: exactly 100000 bytes pass, which is 50000
            // characters of two bytes each in UTF-8.
            if (!text || text->size() > kMostTypedBytes)
                return done(Outcome::failure("Text is required and must be at most 100 KB."));
        }
        // A successful action is answered with a fresh read, so the agent gets the page as it
        // stands afterwards along with current element references.
        return tab->interact(*element, text, cancelled, [tab, done](Outcome acted) {
            if (!acted.ok()) return done(acted);
            tab->snapshot(done);
        });
    }
    if (command == "close") {
        // close() receives the id by reference from the tab it removes; the shared_ptr parameter
        // keeps that string valid through the removal and for the answer.
        close(tab->id);
        return done(Outcome::success(Json{{"closed", tab->id}}));
    }
    done(Outcome::failure("Unknown browser operation."));
}

}  // namespace vesk::web
