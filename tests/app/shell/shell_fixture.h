#pragma once
// A delegate over a temporary support folder, driven without running the application loop.

#include <memory>

#include <gtkmm/application.h>

#include "app/shell/app_delegate.h"
#include "core/browser/session_records.h"
#include "support/testing.h"

namespace vesk::testing {

inline Gtk::Application& testApplication() {
    static Glib::RefPtr<Gtk::Application> application = [] {
        auto made = Gtk::Application::create("app.vesk.ShellTest" + std::to_string(::getpid()),
                                             Gio::Application::Flags::NON_UNIQUE);
        made->register_application();
        return made;
    }();
    return *application;
}

class ShellFixture : public ::testing::Test {
protected:
    TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    int quits = 0;  // times the delegate took the quit step
    std::optional<std::string> chosenFolder;  // what the folder chooser answers
    // The folder chooser; none shows the desktop's own.
    std::function<void(Gtk::Window*, std::function<void(std::optional<std::string>)>)> chooseFolder =
        [this](Gtk::Window*, auto answer) { answer(chosenFolder); };

    // With the fixture's preferences and a runtime that knows no tools, unless others are given.
    std::unique_ptr<VeskAppDelegate> makeDelegate(Preferences* settings = nullptr,
                                                  std::unique_ptr<AgentRuntime> runtime = nullptr) {
        if (!runtime) {
            runtime = std::make_unique<AgentRuntime>(std::vector<CLIInstallation>{}, std::nullopt,
                                                     AgentRuntime::Environment{}, folder / "home");
        }
        return std::make_unique<VeskAppDelegate>(VeskAppDelegate::Options{
            .application = &testApplication(),
            .support = folder.path(),
            .preferences = settings ? settings : &preferences,
            .home = folder / "home",
            .session = BrowserSession::load(SessionFile{folder / "session.json"}, &preferences),
            .background = std::make_shared<web::BackgroundBrowser>(),
            .runtime = std::move(runtime),
            .startsLibrary = false,
            .quit = [this] { ++quits; },
            .chooseFolder = chooseFolder});
    }

    // A session file with one window per list of page titles ("" for an empty start tab).
    std::string writeSession(const std::vector<std::vector<std::string>>& windows) {
        Json list = Json::array();
        for (const auto& titles : windows) {
            Json tabs = Json::array();
            for (const auto& title : titles) {
                std::string url;
                if (!title.empty()) {
                    auto page = folder / (title + ".html");
                    writeFile(page, "<title>" + title + "</title>" + title);
                    url = "file://" + page.string();
                }
                tabs.push_back({{"id", newUUID()}, {"url", url}, {"title", title}, {"pinned", false}});
            }
            list.push_back({{"id", newUUID()}, {"tabs", tabs}});
        }
        Json session = {{"tabs", Json::array()}, {"bookmarks", Json::array()}, {"windows", list}};
        writeFile(folder / "session.json", session.dump());
        return session.dump();
    }

    static std::vector<std::string> urls(const BrowserModel& model) {
        std::vector<std::string> list;
        for (const auto& tab : model.tabs.get()) list.push_back(tab->url.get());
        return list;
    }
};

}  // namespace vesk::testing
