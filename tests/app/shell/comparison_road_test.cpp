// A tab comparison in a running browser over the fake claude: two localhost pages picked on the
// wall and compared from the row menu, read, answered, shown in the threads panel, and back after
// a restart.
#include <gtest/gtest.h>

#include "app/shell/shell_fixture.h"
#include "core/agents/fake_tools.h"
#include "core/wallscreen/wall_model.h"
#include "support/local_server.h"
#include "support/rendering.h"
#include "support/widget_tree.h"
#include "ui/comparison/comparison_cell.h"
#include "ui/comparison/comparison_section.h"
#include "ui/comparison/comparison_table.h"
#include "ui/design/appearance_settings.h"
#include "ui/threads/reply_box.h"
#include "ui/wall/wall_menus.h"
#include "ui/wall/window_root_view.h"

namespace vesk {
namespace {

using testing::runUntil;

// Takes two served pages through a whole comparison: picked on the wall, sent through the row
// menu's action, answered by a scripted agent, and shown as a table in the threads panel. The
// thread's id links the steps: it is found in the hub, used to poll for the rows, and looked up
// again in a second launch. The server and the harness belong to the fixture, so both launches
// share them and the stored data. The prices in the pages and in the scripted answer must agree,
// because the answer quotes the page text.
class ComparisonRoad : public testing::ShellFixture {
protected:
    fake_tools::Harness h;
    testing::LocalServer server;

    ComparisonRoad() {
        // `path + 1` skips the slash, so "/shop" gives a page with the title and heading "shop".
        // Each page has its own price, which lets a cell be traced to its tab.
        for (const auto& [path, price] : {std::pair{"/shop", "$899"}, std::pair{"/store", "$799"}}) {
            server.route(path, testing::ServerResponse{200, "text/html; charset=utf-8",
                                                       std::string("<title>") + (path + 1) + "</title><h1>" + (path + 1) +
                                                           "</h1><p>Price " + price + "</p><p>Ships in two days.</p>"});
        }
    }
    // The agent's table for the two pages, answered to the one request it reads.
    static std::string answer() {
        // T1 and T2 stand for the tabs in session order, shop and then store. The quotes repeat
        // the pages' own words, such as "Price $799", with the value inside them.
        Json cells = Json::array({{{"tab", "T1"}, {"value", "$899"}, {"quote", "Price $899"}},
                                  {{"tab", "T2"}, {"value", "$799"}, {"quote", "Price $799"}}});
        std::string text = Json{{"subject", "Two shops"}, {"summary", "Store is cheaper."},
                                {"rows", Json::array({{{"label", "Price"}, {"cells", cells}}})}}.dump();
        return "@input-line\n" + json::dump(Json{{"type", "result"}, {"is_error", false}, {"result", text}}) + "\n@input-end\n";
    }
    void writePages() {
        // The session is written by hand because the tabs need real addresses on this run's
        // server, each with a fresh id.
        Json tabs = Json::array();
        for (const char* path : {"/shop", "/store"})
            tabs.push_back({{"id", newUUID()}, {"url", server.url(path)}, {"title", path + 1}, {"pinned", false}});
        Json session = {{"tabs", Json::array()}, {"bookmarks", Json::array()}, {"windows", Json::array({{{"id", newUUID()}, {"tabs", tabs}}})}};
        testing::writeFile(folder / "session.json", session.dump());
    }
};

TEST_F(ComparisonRoad, PickedTabsComparedFromTheRowMenuComeBackAfterARestart) {
    writePages();
    // Declared outside the block because it is the one thing carried from the first launch to the
    // second.
    std::string threadID;
    {
        // The delegate lives in an inner block, so the first application is shut down and
        // destroyed before the second one starts on the same folder.
        auto delegate = launchWithAgents(h, answer());
        delegate->workspace().intelligenceSettings().setIntelligenceProvider(AgentProvider::claude);
        WorkspaceModel& workspace = delegate->workspace();
        auto entry = delegate->windows().entries().front();
        entry->window->present();
        BrowserModel& browser = *entry->model;
        ASSERT_EQ(browser.tabs.get().size(), 2u);
        WindowRootView& root = *entry->window->rootView();
        WallModel& wall = root.wall();
        // Pressing with Control adds a row to the picked ones, so after the loop both tabs are
        // picked and the menu can offer to compare 2.
        for (const auto& tab : browser.tabs.get()) wall.pressRow(tab, {.control = true});
        const auto second = browser.tabs.get().back();
        auto menu = wall_menus::tabRowMenu(second, wall, std::nullopt);
        std::string target;
        // The menu keeps its items in sections, so each section's items are searched by label. The
        // matching item's target string is kept, since the action needs it as its parameter; the
        // outer loop ends once one is found.
        for (int section = 0; section < menu->get_n_items() && target.empty(); ++section) {
            auto links = menu->get_item_link(section, Gio::MenuModel::Link::SECTION);
            for (int i = 0; links && i < links->get_n_items(); ++i) {
                // GLib hands back a newly allocated string for each attribute found and leaves the
                // pointer alone otherwise. Starting from null makes the check below valid, and
                // `g_free` accepts null.
                gchar* label = nullptr;
                gchar* value = nullptr;
                g_menu_model_get_item_attribute(links->gobj(), i, "label", "s", &label);
                g_menu_model_get_item_attribute(links->gobj(), i, "target", "s", &value);
                if (label && value && std::string(label) == "Compare 2 tabs") target = value;
                g_free(label);
                g_free(value);
            }
        }
        ASSERT_FALSE(target.empty()) << "the row menu offers \"Compare 2 tabs\"";
        root.activate_action(std::string(wall_menus::kPrefix) + ".compare", Glib::Variant<Glib::ustring>::create(target));

        // The new thread is recognised by having a comparison, as its id is not known beforehand.
        ASSERT_TRUE(runUntil([&] {
            for (const auto& thread : workspace.hub().threads.get())
                if (thread.comparison) threadID = thread.id;
            return !threadID.empty();
        }));
        EXPECT_TRUE(browser.threadsPanelVisible.get()) << "the panel shows the new thread";
        ComparisonSection* section = nullptr;
        // The assignment inside the condition keeps the found widget for the steps below; the
        // section may be built some time after the panel opens.
        ASSERT_TRUE(runUntil([&] { return (section = testing::first<ComparisonSection>(*entry->window)) != nullptr; }, 10000));
        EXPECT_TRUE(runUntil([&] { return testing::showsLabel(*section, "Reading 2 pages…"); }, 10000));
        // The thread is asked for anew at each poll and null is allowed for, so no pointer into
        // the hub's list is kept while that list changes. Rows that are no longer empty mean the
        // answer has been stored.
        ASSERT_TRUE(runUntil([&] {
            const AgentThread* thread = workspace.hub().thread(threadID);
            return thread && thread->comparison && !thread->comparison->rows.empty();
        }, 30000)) << "read, answered and stored: " << Json(*workspace.hub().thread(threadID)->comparison).dump() << " activity "
                   << workspace.comparisons().activity.get().size() << " failed " << testing::showsLabel(*section, "Couldn’t compare just now.");
        EXPECT_EQ(workspace.hub().thread(threadID)->title, "Two shops");
        // The pair is row and then column: {0, 1} is the Price row under the second tab, the $799
        // cell. The table may fill later than the stored thread, hence a wait of its own.
        ASSERT_TRUE(runUntil([&] { return section->table().cell({0, 1}) != nullptr; }, 10000))
            << " | " << testing::shownLabels(*section) << " activity " << workspace.comparisons().activity.get().size()
            << " sections " << testing::all<ComparisonSection>(*entry->window).size() << " mapped " << section->get_mapped();
        EXPECT_TRUE(testing::showsLabel(*section, "$799"));
        EXPECT_TRUE(testing::showsLabel(section->table(), "Price"));
        for (bool dark : {false, true}) {
            AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
            // Gives the window time to redraw in the new appearance before the picture is taken.
            testing::spin(400);
            testing::render(*entry->window, testing::screenshotPath(std::string("comparison-road-") + (dark ? "dark" : "light") + ".png"));
        }
        // The override sits in a shared object, so it is cleared and not left for later tests.
        AppearanceSettings::shared().setOverride(std::nullopt);

        // A cell shows its source in its tab; Escape on a cell hands the keyboard to the reply box.
        browser.select(browser.tabs.get().front());
        g_signal_emit_by_name(section->table().cell({0, 1})->gobj(), "clicked");
        EXPECT_TRUE(runUntil([&] { return browser.active() && browser.active()->url.get() == server.url("/store"); }));
        ComparisonCellView* cell = section->table().cell({0, 0});
        cell->grab_focus();
        // Escape is delivered by emitting the signal on the cell's own key controllers, so the
        // check does not depend on a real keyboard. The loop stops at the first controller that
        // reports the key as handled.
        auto controllers = cell->observe_controllers();
        gboolean handled = FALSE;
        for (guint i = 0; i < controllers->get_n_items() && !handled; ++i) {
            // `g_list_model_get_item` returns a reference that the caller owns, so each round has
            // to release it.
            auto* controller = G_OBJECT(g_list_model_get_item(controllers->gobj(), i));
            if (GTK_IS_EVENT_CONTROLLER_KEY(controller))
                g_signal_emit_by_name(controller, "key-pressed", GDK_KEY_Escape, 0u, GdkModifierType(0), &handled);
            g_object_unref(controller);
        }
        EXPECT_TRUE(handled);
        // The reply box is another widget than the cell, so its field having the focus shows that
        // the key moved it.
        auto* reply = testing::first<ReplyBox>(*entry->window);
        ASSERT_NE(reply, nullptr);
        EXPECT_TRUE(runUntil([&] { return reply->field().has_focus(); })) << "the reply box takes the keyboard";
        delegate->shutdown();
    }
    auto again = launchWithAgents(h, answer());
    const AgentThread* back = again->workspace().hub().thread(threadID);
    // Both the thread and its comparison are checked first, since the next line dereferences them.
    ASSERT_TRUE(back && back->comparison);
    EXPECT_EQ(back->comparison->rows.at(0).label, "Price") << "the table is stored with its thread";
    again->shutdown();
}

}  // namespace
}  // namespace vesk
