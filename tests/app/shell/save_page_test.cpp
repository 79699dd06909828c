#include <gtest/gtest.h>

#include "app/shell/tab_pages.h"
#include "core/browser/browser_model.h"
#include "core/browser/browser_session.h"
#include "core/browser/window_fixture.h"
#include "core/files/preferences.h"
#include "support/testing.h"

namespace vesk {
namespace {

class SavePage : public ::testing::Test {
protected:
    testing::TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    std::shared_ptr<BrowserModel> browser;

    void SetUp() override {
        BrowserModel::Options options;
        options.preferences = &preferences;
        options.session = BrowserSession::make(BrowserSession::Contents{.file = {folder / "session.json"}, .saves = false});
        SavedWindow saved = SavedWindow::fresh();
        saved.tabs.push_back(SavedTab::fresh());
        saved.selected = saved.tabs[0].id;
        options.restoring = saved;
        options.pageViews = tab_pages::normalPages(preferences, std::make_shared<HTTPSOnlyMode>(preferences));
        browser = BrowserModel::make(std::move(options));
    }
    void TearDown() override { browser->closeWindow(); }

    TabPointer tab() const { return browser->tabs.get().at(0); }

    void open(const std::string& title) {
        auto page = folder / "page.html";
        testing::writeFile(page, "<!DOCTYPE html><title>" + title + "</title><p>kept text</p>");
        std::string url = "file://" + page.string();
        tab()->loadLocalFile(url);
        ASSERT_TRUE(testing::runUntil([&] { return tab()->title.get() == title && !tab()->loading.get(); }, 20000));
    }

    // The save panel the command showed, once it is on screen.
    static GtkFileChooser* shownPanel() {
        GtkFileChooser* found = nullptr;
        testing::runUntil([&] {
            GListModel* windows = gtk_window_get_toplevels();
            for (guint i = 0; i < g_list_model_get_n_items(windows) && !found; ++i) {
                auto* window = GTK_WIDGET(g_list_model_get_item(windows, i));
                if (GTK_IS_FILE_CHOOSER(window) && gtk_widget_get_mapped(window)) found = GTK_FILE_CHOOSER(window);
                g_object_unref(window);
            }
            return found != nullptr;
        }, 20000);
        return found;
    }

    static std::string currentName(GtkFileChooser* panel) {
        char* name = gtk_file_chooser_get_current_name(panel);
        std::string out = name ? name : "";
        g_free(name);
        return out;
    }

    // Confirms the panel's proposed name in `place`, typed as a whole path the way a user may.
    static void confirm(GtkFileChooser* panel, const std::filesystem::path& place) {
        gtk_file_chooser_set_current_name(panel, (place / currentName(panel)).c_str());
        gtk_dialog_response(GTK_DIALOG(panel), GTK_RESPONSE_ACCEPT);
    }
};

TEST(PageForCommands, OnlyTheSelectedTabsLivePageOnTheBrowseSurface) {
    struct Case {
        std::string what;
        std::function<void(BrowserModel&, const TabPointer&)> make;
        bool acts;
    };
    const Case cases[] = {
        {"a shown page", [](BrowserModel&, const TabPointer&) {}, true},
        {"the projects surface", [](BrowserModel& m, const TabPointer&) { m.surface.set(BrowserSurface::projects); }, false},
        {"the history surface", [](BrowserModel& m, const TabPointer&) { m.surface.set(BrowserSurface::history); }, false},
        {"a failed page", [](BrowserModel&, const TabPointer& t) { t->pageFailure.set(PageFailure{.url = "https://a.example/"}); }, false},
        {"a sleeping tab", [](BrowserModel&, const TabPointer& t) { t->hibernate(); }, false},
        {"a new empty tab", [](BrowserModel& m, const TabPointer&) { m.select(m.tabs.get().at(1)); }, false},
    };
    for (const auto& c : cases) {
        testing::Window window{"a -", {}, "a"};
        TabPointer page = window.model->tabs.get().at(0);
        page->materialize(true);
        c.make(*window.model, page);
        EXPECT_EQ(tab_pages::pageForCommands(*window.model), c.acts ? page : nullptr) << c.what;
    }
}

TEST_F(SavePage, SavePageAsWritesTheChosenFileUnderTheCleanedTitle) {
    open("Report: 2024/Q1");
    tab_pages::savePageAs(*browser);
    GtkFileChooser* panel = shownPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(currentName(panel), "Report- 2024-Q1.mhtml");
    confirm(panel, folder.path());

    auto saved = folder / "Report- 2024-Q1.mhtml";
    ASSERT_TRUE(testing::runUntil([&] { return testing::readFile(saved).find("kept text") != std::string::npos; }, 20000));
    EXPECT_NE(testing::readFile(saved).find("multipart/related"), std::string::npos);
    EXPECT_FALSE(tab()->notice.get());
}

TEST_F(SavePage, AnExportWhosePageWentAwayIsReportedOnTheTabAndWritesNothing) {
    open("Gone");
    tab_pages::exportAsPDF(*browser);
    GtkFileChooser* panel = shownPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(currentName(panel), "Gone.pdf");
    tab()->hibernate();
    confirm(panel, folder.path());

    ASSERT_TRUE(testing::runUntil([&] { return tab()->notice.get().has_value(); }, 20000));
    EXPECT_EQ(tab()->notice.get()->message, "Gone.pdf was not saved. Open a page, then try again.");
    EXPECT_FALSE(tab()->notice.get()->action);
    EXPECT_FALSE(std::filesystem::exists(folder / "Gone.pdf"));

    // A sleeping tab has no page to save: no panel.
    tab_pages::savePageAs(*browser);
    testing::spin(200);
    GListModel* windows = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(windows); ++i) {
        auto* window = GTK_WIDGET(g_list_model_get_item(windows, i));
        EXPECT_FALSE(GTK_IS_FILE_CHOOSER(window) && gtk_widget_get_mapped(window));
        g_object_unref(window);
    }
}

TEST_F(SavePage, SaveScreenshotOffersTheVisiblePartOrTheWholePageAsPNG) {
    open("Shot: 1/2");
    tab_pages::saveScreenshot(*browser);
    GtkFileChooser* panel = shownPanel();
    ASSERT_TRUE(panel);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(panel)), "Save Screenshot");
    EXPECT_EQ(currentName(panel), "Shot- 1-2.png");
    GListModel* filters = gtk_file_chooser_get_filters(panel);
    ASSERT_EQ(g_list_model_get_n_items(filters), 2u);
    std::vector<std::string> names;
    for (guint i = 0; i < 2; ++i) {
        auto* filter = GTK_FILE_FILTER(g_list_model_get_item(filters, i));
        names.push_back(gtk_file_filter_get_name(filter));
        if (i == 1) gtk_file_chooser_set_filter(panel, filter);  // as the user picks the whole page
        g_object_unref(filter);
    }
    g_object_unref(filters);
    EXPECT_EQ(names, (std::vector<std::string>{"Visible Part (PNG)", "Whole Page (PNG)"}));
    EXPECT_EQ(currentName(panel), "Shot- 1-2.png") << "both are PNG";
    confirm(panel, folder.path());

    auto saved = folder / "Shot- 1-2.png";
    ASSERT_TRUE(testing::runUntil([&] { return testing::readFile(saved).size() > 8; }, 20000));
    EXPECT_EQ(testing::readFile(saved).substr(1, 3), "PNG");
    EXPECT_FALSE(tab()->notice.get());
}

}  // namespace
}  // namespace vesk
