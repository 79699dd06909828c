// The browser's windows as a screen reader reads them over the accessibility bus: every control
// has a name of its own and each view's title is a heading.

#include <cstdlib>
#include <iostream>
#include <map>
#include <set>

#include "app/accessibility/screen_reader.h"
#include "app/shell/main_menu.h"
#include "app/shell/shell_fixture.h"
#include "app/shell/vesk_window.h"
#include "core/routing/fake_client.h"
#include "core/settingsscreen/settings_pane.h"
#include "support/accessibility_bus.h"
#include "ui/history/history_view.h"
#include "ui/projects/project_list.h"
#include "ui/projects/projects_view.h"
#include "ui/settings/settings_window.h"
#include "ui/startpage/facts_line.h"
#include "ui/startpage/start_card_rows.h"
#include "ui/startpage/start_page.h"
#include "ui/startpage/start_search_field.h"

namespace vesk {
namespace {

using testing::runUntil;
using testing::ScreenReaderNode;

class ScreenReader : public testing::ShellFixture {
protected:
    // Before any window: GTK joins the bus when its first accessible is realized.
    static void SetUpTestSuite() { bus_ = std::make_unique<testing::accessibility_bus::Own>(); }
    static void TearDownTestSuite() { bus_.reset(); }
    static inline std::unique_ptr<testing::accessibility_bus::Own> bus_;

    fake_tools::Harness tools;
    testing::FakeClient client;
    std::unique_ptr<VeskAppDelegate> delegate;
    std::unique_ptr<MainMenu> menu;
    BrowserWindows::EntryPointer entry;

    void TearDown() override {
        if (delegate) delegate->shutdown();
    }

    // A window of two pages and the start tab, with signed-in agents and a remembered search.
    void launch() {
        preferences.set("VeskSearchSuggestions", false);  // no engine on the network
        writeSession({{"Alpha", "Beta", "Gamma", "Delta", ""}});
        delegate = launchWithAgents(tools, "@input\n@replay claude-stream-json.jsonl\n", &client);
        menu = std::make_unique<MainMenu>(testing::testApplication(), *delegate);
        delegate->workspace().history().rememberSearch("garden soil", false);
        entry = delegate->windows().entries().front();
        entry->window->set_default_size(1280, 900);
        entry->window->present();
        ASSERT_TRUE(runUntil([&] { return entry->window->get_mapped(); }, 10000));
    }

    template <class View>
    View* shown(Gtk::Widget& in) {
        View* view = nullptr;
        runUntil([&] { return (view = testing::first<View>(in)) && view->get_mapped() && view->get_width() > 0; }, 20000);
        return view && view->get_mapped() ? view : nullptr;
    }

    // The tree as it stands once it holds a node of `role` named `name`; what it held after 20 s
    // otherwise, with `found` false.
    std::vector<ScreenReaderNode> readWith(const std::string& role, const std::string& name, bool& found) {
        std::vector<ScreenReaderNode> nodes;
        std::string error;
        found = runUntil([&] {
            auto read = testing::readOwnAccessibles(error);
            if (!read) return false;
            error.clear();
            nodes = *read;
            return std::ranges::any_of(nodes, [&](const ScreenReaderNode& node) { return node.role == role && node.name == name; });
        }, 20000);
        EXPECT_EQ(error, "") << "the tree could not be read";
        if (std::getenv("VESK_DUMP_ACCESSIBLES"))
            for (const auto& node : nodes) std::cerr << node.path << (node.focusable ? "  [focusable]" : "") << "\n";
        return nodes;
    }

    static std::string listed(const std::vector<std::string>& offenders) {
        std::string text;
        for (const auto& each : offenders) text += "\n  " + each;
        return text;
    }
};

TEST_F(ScreenReader, EveryControlOfEachViewHasANameAndEachViewsTitleIsAHeading) {
    std::string error;
    ASSERT_TRUE(bus_->ready(error)) << error;
    ASSERT_NO_FATAL_FAILURE(launch());
    BrowserModel& browser = *entry->model;
    // A group on the wall and a tab closed, so that the start page lists it.
    ASSERT_TRUE(browser.createGroup("Reading", std::nullopt, {browser.tabs.get()[2]->id()}));
    browser.close(browser.tabs.get()[3]);
    // A task finished today, so that the start page links to it.
    delegate->workspace().hub().startThread(AgentHub::Destination::inProject(tools.project), AgentProvider::claude,
                                            "List the files", {});
    for (const auto& tab : browser.tabs.get())
        if (tab->isEmptyStartTab()) browser.select(tab);
    ASSERT_TRUE(runUntil([&] {
        auto* page = testing::first<StartPage>(*entry->window);
        return page && page->get_mapped() && !testing::all<StartTabRowView>(*page).empty() &&
               !testing::all<ClosedRowView>(*page).empty() &&
               std::ranges::any_of(testing::all<FactView>(*page), [](FactView* fact) {
                   return fact->get_mapped() && fact->text().get_text().find(" finished ") != Glib::ustring::npos;
               });
    }, 20000));

    // What a screen reader is told some pieces are: each name `names` takes is read with one of
    // `roles` (the text inside a named button is read as a label too), and one name at least.
    struct Role {
        const char* what;
        std::function<bool(const std::string&)> names;
        std::set<std::string> roles;
    };
    const std::set<std::string> pressed = {"push button", "button", "link"};
    struct View {
        const char* name;
        const char* title;  // a heading's, or the window's for Settings
        std::function<bool()> show;
        std::vector<Role> roles = {};
    };
    const std::vector<View> views = {
        {"start page",
         "Your tabs",
         [&] { return true; },
         {{"a recently closed row", [](const std::string& name) { return name.starts_with("Delta, "); }, pressed},
          {"the finished task's link", [](const std::string& name) { return name.starts_with("invoices finished "); },
           pressed},
          {"the finished task's row, each part once",
           [](const std::string& name) { return name == "List the files, invoices, Done"; }, pressed},
          {"a card's title",
           [](const std::string& name) { return name == "Recently closed" || name == "Today in your projects"; },
           {"heading"}}}},
        {"History", "History",
         [&] {
             testing::testApplication().activate_action("history");
             return shown<HistoryView>(*entry->window) != nullptr;
         }},
        {"Projects", "Projects",
         [&] {
             browser.toggleSurface(BrowserSurface::projects);
             return shown<ProjectsView>(*entry->window) != nullptr;
         }},
        {"Projects list", "Projects",
         [&] {
             delegate->showProjects(ProjectsScreenState::Mode::list);
             return shown<ProjectList>(*entry->window) != nullptr;
         }},
        {"Settings", "General",
         [&] {
             testing::testApplication().activate_action("settings");
             return runUntil([&] { return delegate->settingsWindow() && delegate->settingsWindow()->get_mapped(); }, 10000);
         }},
    };
    for (const View& view : views) {
        SCOPED_TRACE(view.name);
        ASSERT_TRUE(view.show()) << view.name << " does not show";
        const std::string role = view.name == std::string("Settings") ? "window" : "heading";
        bool titled = false;
        auto nodes = readWith(role, view.title, titled);
        EXPECT_TRUE(titled) << view.name << " has no " << role << " \u201c" << view.title << "\u201d";
        auto offenders = testing::unnamedControls(nodes);
        EXPECT_TRUE(offenders.empty()) << view.name << ": " << offenders.size() << " controls without a name:" << listed(offenders);
        for (const Role& piece : view.roles) {
            std::map<std::string, std::set<std::string>> read;  // the roles each name is read with
            for (const ScreenReaderNode& node : nodes)
                if (piece.names(node.name)) read[node.name].insert(node.role);
            EXPECT_FALSE(read.empty()) << view.name << " reads no " << piece.what;
            for (const auto& [name, roles] : read) {
                std::string as;
                for (const auto& each : roles) as += " " + each;
                EXPECT_TRUE(
                    std::ranges::any_of(roles, [&](const std::string& each) { return piece.roles.contains(each); }))
                    << piece.what << " \u201c" << name << "\u201d is read only as:" << as;
            }
        }
    }

    // Every settings pane, one after the other.
    SettingsWindow& settings = *delegate->settingsWindow();
    for (const auto& pane : settings.panes()) {
        const std::string title(settings_pane::title(pane.pane));
        SCOPED_TRACE(title);
        settings_pane::select(pane.pane, preferences);
        ASSERT_TRUE(runUntil([&] { return settings.shown() == pane.pane; }));
        bool titled = false;
        std::vector<ScreenReaderNode> window;
        for (auto& node : readWith("window", title, titled))
            if (node.path.starts_with("window \u201c" + title + "\u201d")) window.push_back(node);
        auto offenders = testing::unnamedControls(window);
        EXPECT_TRUE(titled) << "the window does not read \u201c" << title << "\u201d";
        EXPECT_TRUE(offenders.empty()) << title << ": " << offenders.size() << " controls without a name:" << listed(offenders);
        if (pane.pane != SettingsPane::appearance) continue;
        for (const char* choice : {"Vertical, on the wall", "Horizontal, in one band"}) {
            EXPECT_TRUE(std::ranges::any_of(
                window,
                [&](const ScreenReaderNode& node) { return node.role.starts_with("radio") && node.name == choice; }))
                << "\u201c" << choice << "\u201d is not read as a radio button";
        }
    }
}

// The start field's list under a typed task.
TEST_F(ScreenReader, TheStartFieldsListUnderATypedTaskHasAName) {
    std::string error;
    ASSERT_TRUE(bus_->ready(error)) << error;
    ASSERT_NO_FATAL_FAILURE(launch());
    BrowserModel& browser = *entry->model;
    for (const auto& tab : browser.tabs.get())
        if (tab->isEmptyStartTab()) browser.select(tab);
    StartSearchField* field = nullptr;
    ASSERT_TRUE(
        runUntil([&] { return (field = testing::first<StartSearchField>(*entry->window)) && field->get_mapped(); }));
    field->editor().text().grab_focus();
    g_signal_emit_by_name(field->editor().text().gobj(), "insert-at-cursor", "fix the login page of invoices");
    ASSERT_TRUE(runUntil([&] { return field->listPopover().get_mapped() && !field->rows().empty(); }, 20000));
    bool named = false;
    auto nodes = readWith("widget", "Suggestions", named);
    EXPECT_TRUE(named) << "the list reads as Suggestions";
    auto offenders = testing::unnamedControls(nodes);
    EXPECT_TRUE(offenders.empty()) << "the start field's list: " << offenders.size()
                                   << " without a name:" << listed(offenders);
}

TEST_F(ScreenReader, TheQuitQuestionNamesItsButtonsOnce) {
    std::string error;
    ASSERT_TRUE(bus_->ready(error)) << error;
    ASSERT_NO_FATAL_FAILURE(launch());
    delegate->askToQuit("Quit Vesk?", "The task that is running stops.", "Cancel", [](bool) {});
    std::vector<ScreenReaderNode> nodes;
    auto button = [&](const char* name) {
        return std::ranges::any_of(nodes, [&](const ScreenReaderNode& node) {
            return node.path.starts_with("dialog") && node.name == name &&
                   (node.role == "button" || node.role == "push button");
        });
    };
    ASSERT_TRUE(runUntil(
        [&] {
            auto read = testing::readOwnAccessibles(error);
            if (read) nodes = std::move(*read);
            return read && button("Cancel");
        },
        20000))
        << "the question reads no Cancel button " << error;
    EXPECT_TRUE(button("Quit")) << "no button of the question reads Quit";
    auto offenders = testing::unnamedControls(nodes);
    EXPECT_TRUE(offenders.empty()) << offenders.size() << " controls without a name:" << listed(offenders);
}

TEST(ScreenReaderNames, AGtkmmClassNameIsCaughtWhereverItStands) {
    struct Case {
        const char* role;
        const char* name;
        bool caught;
    };
    for (auto [role, name, caught] :
         {Case{"widget", "gtkmm__GtkPopover", true}, Case{"label", "gtkmm__GtkLabel", true},
          Case{"list item", "Done, gtkmm__GtkLabel, recipes-web", true}, Case{"push button", "GtkButton", true},
          Case{"scroll bar", "GtkScrollbar", false}, Case{"label", "Done, recipes-web", false}}) {
        auto offenders = testing::unnamedControls({{role, name, std::string(role) + " \u201c" + name + "\u201d"}});
        EXPECT_EQ(!offenders.empty(), caught) << role << " " << name;
    }
}

TEST(ScreenReaderNames, OneTextSaidTwiceIsCaughtWhateverSeparatesIt) {
    struct Case {
        const char* name;
        bool twice;
    };
    for (auto [name, twice] :
         {Case{"Share Share", true}, Case{"Any day, Any day", true},
          Case{"Thursday, December 31 \u00b7 Thursday, December 31", true},
          Case{"Task options, Codex, Read only Task options, Codex, Read only", true},
          Case{"Task options, Codex, Read only Task options, Codex, Read only, Running", true}, Case{"Share", false},
          Case{"Reading, tab group, 1 tab", false}, Case{"Close tab, Close tab group", false},
          Case{"Projects, 1", false}, Case{"Page 2 of 2", false}, Case{"", false}}) {
        EXPECT_EQ(testing::readsTwice(name), twice) << name;
    }
}

}  // namespace
}  // namespace vesk
