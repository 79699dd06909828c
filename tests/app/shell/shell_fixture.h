#pragma once
// A delegate over a temporary support folder, driven without running the application loop.

#include <memory>
#include <vector>

#include <gtkmm/application.h>

#include "app/shell/app_delegate.h"
#include "core/agents/fake_tools.h"
#include "core/browser/session_records.h"
#include "core/onboardingscreen/onboarding_model.h"
#include "support/testing.h"
#include "support/widget_tree.h"
#include "ui/addressbar/address_field.h"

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
    // The walk-through was done before: only its own tests remove the key.
    ShellFixture() { preferences.set(OnboardingRecord::kCompletedKey, 1); }

    // Settings a test made stay until the suite ends: the engine's late word to a tab of an earlier
    // test, whose window has gone, may still read them.
    static Preferences& keptPreferences(const std::filesystem::path& file) {
        static std::vector<std::unique_ptr<Preferences>> kept;
        return *kept.emplace_back(std::make_unique<Preferences>(file));
    }

    TempFolder folder;
    Preferences& preferences = keptPreferences(folder / "preferences.json");
    int quits = 0;  // times the delegate took the quit step
    std::optional<std::string> chosenFolder;  // what the folder chooser answers
    // The folder chooser; none shows the desktop's own.
    std::function<void(Gtk::Window*, std::function<void(std::optional<std::string>)>)> chooseFolder =
        [this](Gtk::Window*, auto answer) { answer(chosenFolder); };
    // The bookmarks file chooser; none shows the desktop's own.
    std::function<void(Gtk::Window*, bool, std::function<void(std::optional<std::filesystem::path>)>)>
        chooseBookmarkFile;
    // Where the importer looks for other browsers: nothing of the user's own.
    ImportLocations importLocations{(folder / "config").string(), (folder / "firefox").string()};
    // Asks the quit question; none shows the alert.
    std::function<void(const std::string&, const std::string&, std::function<void(bool)>)> askToQuit;

    // With the fixture's preferences and a runtime that knows no tools, unless others are given.
    std::unique_ptr<VeskAppDelegate> makeDelegate(Preferences* settings = nullptr,
                                                  std::unique_ptr<AgentRuntime> runtime = nullptr,
                                                  IntelligenceClient* routingClient = nullptr) {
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
            .routingClient = routingClient,
            .quit = [this] { ++quits; },
            .chooseFolder = chooseFolder,
            .chooseBookmarkFile = chooseBookmarkFile,
            .importLocations = importLocations,
            .askToQuit = askToQuit});
    }

    // Launches a delegate whose fake tools are signed in, with claude taking the tasks and the
    // project "invoices" in `folder`; returns once claude is ready.
    std::unique_ptr<VeskAppDelegate> launchWithAgents(fake_tools::Harness& tools, const std::string& scenario,
                                                      IntelligenceClient* routingClient = nullptr) {
        writeFile(tools.authFile.string() + ".claude",
                  "{\"loggedIn\":true,\"authMethod\":\"claude.ai\",\"email\":\"dev@example.com\",\"subscriptionType\":\"max\"}\n");
        writeFile(tools.authFile.string() + ".codex", "@stderr API key configured - sk-fake-***-0000\n@exit 0\n");
        auto delegate = makeDelegate(nullptr, tools.runtime(scenario), routingClient);
        WorkspaceModel& workspace = delegate->workspace();
        workspace.provider().set(AgentProvider::claude);
        AgentProject project;
        project.path = tools.project.string();
        project.name = "invoices";
        project.modifiedAt = now();
        project.isAvailable = true;
        workspace.projectLibrary().projects.set({project});
        workspace.projectLibrary().availableProjectIDs.set({project.path});
        delegate->activate();
        EXPECT_TRUE(runUntil([&] { return workspace.runtime().readyProviders().contains(AgentProvider::claude); }, 10000));
        return delegate;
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

    // Opens the window's address field for typing; the field once it edits, none after 5 s.
    static AddressField* editLocation(Gtk::Window& window, BrowserModel& model) {
        model.openLocation();
        AddressField* field = nullptr;
        runUntil([&] {
            for (auto* each : all<AddressField>(window))
                if (each->editor().isEditing.get()) field = each;
            return field != nullptr;
        }, 5000);
        return field;
    }

    // The labels of a menu model and its sections and submenus, in order.
    static void labels(GMenuModel* model, std::vector<std::string>& out) {
        for (int i = 0; i < g_menu_model_get_n_items(model); ++i) {
            char* label = nullptr;
            if (g_menu_model_get_item_attribute(model, i, G_MENU_ATTRIBUTE_LABEL, "s", &label)) {
                out.emplace_back(label);
                g_free(label);
            }
            for (const char* link : {G_MENU_LINK_SECTION, G_MENU_LINK_SUBMENU}) {
                if (GMenuModel* inner = g_menu_model_get_item_link(model, i, link)) {
                    labels(inner, out);
                    g_object_unref(inner);
                }
            }
        }
    }

    static std::vector<std::string> urls(const BrowserModel& model) {
        std::vector<std::string> list;
        for (const auto& tab : model.tabs.get()) list.push_back(tab->url.get());
        return list;
    }
};

}  // namespace vesk::testing
