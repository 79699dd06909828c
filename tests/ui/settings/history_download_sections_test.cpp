/*
 * Drives the history and download sections of the settings as a user would, through their buttons,
 * switches and fields, over models that live in a temporary folder. Most steps are checked twice:
 * in the model, and in the preferences file read back from disk. Site names go in as addresses or
 * in mixed case and must come out as plain lowercase hosts. The last test opens the desktop's real
 * folder panel, where the one before it puts a function in the panel's place.
 */
#include <gtest/gtest.h>

#include "core/base/json.h"
#include "core/embeddings/embedding_index.h"
#include "support/testing.h"
#include "support/widget_tree.h"
#include "ui/settings/history_download_sections.h"

namespace vesk {
namespace {

using testing::runUntil;
using testing::showsLabel;

// Returns the first match in tree order, which matters where rows repeat a label such as "Remove".
// Null means that no such button is there, and the tests use that to check that one is absent.
Gtk::Button* buttonLabelled(Gtk::Widget& root, const std::string& title) {
    for (auto* button : testing::all<Gtk::Button>(root)) {
        if (showsLabel(*button, title)) return button;
    }
    return nullptr;
}

// Emits the signal itself, so it needs no pointer and would reach even an insensitive button;
// sensitivity has to be checked separately. A null button fails the test but returns from this
// function alone, and the caller goes on.
void click(Gtk::Button* button) {
    ASSERT_TRUE(button);
    g_signal_emit_by_name(button->gobj(), "clicked");
}

class SettingsSections : public ::testing::Test {
protected:
    // The key as the preferences file holds it.
    Json stored(const char* key) {
        // Flushed first because a change may still be waiting to be written. A file that does not
        // parse counts as empty, and a missing key gives a null value, which is how a removed
        // setting is recognised.
        preferences.flush();
        Json file = json::parse(testing::readFile(folder / "preferences.json")).value_or(Json::object());
        return file.contains(key) ? file[key] : Json{};
    }

    // Declared first because the members below keep their files in it, and so removed last. The
    // window is destroyed first, before the models its sections work on.
    testing::TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    std::shared_ptr<HistoryStore> store = std::make_shared<HistoryStore>(VeskLibrary(folder / "Library"));
    HistoryModel history{store, preferences, Calendar::utc(), [] { return vesk::now(); },
                         std::make_shared<EmbeddingIndex>(folder / "vectors", EmbeddingModels::sentenceOnly)};
    std::shared_ptr<DownloadsModel> downloads = DownloadsModel::make(folder / "Downloads", preferences, std::nullopt);
    Gtk::Window window;
};

TEST_F(SettingsSections, HistoryRetentionAndSitesNeverSaved) {
    struct Case {
        const char* name;
        std::optional<std::string> page;
        std::optional<std::string> button;
    };
    const std::vector<Case> cases{
        {"no page in front", std::nullopt, std::nullopt},
        {"not a web address", "file:///tmp/notes.html", std::nullopt},
        {"a web page", "https://www.News.example/story?id=1", "Never save history for news.example"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HistoryRetentionSections sections(history, [&] { return c.page; });
        auto found = buttonLabelled(sections, "Never save history for news.example");
        EXPECT_EQ(found != nullptr, c.button.has_value());
    }

    // The sections get a function that reads this variable, not its value, so the test can change
    // the page in front later on.
    std::optional<std::string> front = "https://news.example/";
    auto* sections = Gtk::make_managed<HistoryRetentionSections>(history, [&] { return front; });
    window.set_child(*sections);
    window.present();
    auto* keep = testing::first<Gtk::DropDown>(*sections);
    // The third choice is ninety days. Selecting it notifies at once, so the model can be read on
    // the next line without a wait.
    keep->set_selected(2);
    EXPECT_EQ(history.retention.get(), HistoryRetention::ninetyDays);
    EXPECT_EQ(stored("VeskHistoryRetention"), "ninetyDays");

    // Both entries come down to "shop.example", so the second must not add another row. The field
    // is emptied even though the site was already listed.
    sections->siteField().set_text("https://WWW.Shop.Example/cart");
    sections->addSite();
    sections->siteField().set_text("shop.example");
    sections->addSite();
    EXPECT_EQ(history.excludedSites.get(), std::vector<std::string>{"shop.example"});
    EXPECT_EQ(stored("VeskHistoryExcludedSites"), Json::array({"shop.example"}));
    EXPECT_EQ(sections->siteField().get_text(), "");
    // Text that names no site is stopped at the button, which cannot be pressed.
    sections->siteField().set_text("not a site at all");
    EXPECT_FALSE(buttonLabelled(*sections, "Add")->get_sensitive());

    click(buttonLabelled(*sections, "Never save history for news.example"));
    ASSERT_TRUE(runUntil([&] { return history.excludedSites.get().size() == 2; }));
    EXPECT_FALSE(buttonLabelled(*sections, "Never save history for news.example")) << "already on the list";
    // Each excluded site has such a button and the first one is taken. "news.example" sorts before
    // "shop.example", so it is the one removed.
    click(buttonLabelled(*sections, "Save again"));
    ASSERT_TRUE(runUntil([&] { return history.excludedSites.get() == std::vector<std::string>{"shop.example"}; }));

    // The user moves to another page and comes back to these sections (another pane and back):
    // they name and exclude the page now in front, not the one they were built with.
    front = "https://docs.example/guide";
    // Changing the variable tells the sections nothing. Hiding and showing them maps them again,
    // and that is when they ask for the page.
    sections->set_visible(false);
    sections->set_visible(true);
    ASSERT_TRUE(runUntil([&] { return sections->get_mapped(); }));
    // "news.example" is off the list again, so its button would be back if the sections still went
    // by the old page.
    EXPECT_FALSE(buttonLabelled(*sections, "Never save history for news.example"));
    click(buttonLabelled(*sections, "Never save history for docs.example"));
    ASSERT_TRUE(runUntil([&] { return history.excludedSites.get().size() == 2; }));
    // The site added last comes first: the list is kept in alphabetical order.
    EXPECT_EQ(history.excludedSites.get(), (std::vector<std::string>{"docs.example", "shop.example"}));
}

TEST_F(SettingsSections, DownloadFolderAskingAndSites) {
    auto* sections = Gtk::make_managed<DownloadSettingsSections>(*downloads);
    window.set_child(*sections);
    window.present();
    fs::path chosen = folder / "Elsewhere";
    fs::create_directories(chosen);
    // Takes the place of the folder panel and answers at once, so this test opens no dialog.
    sections->chooseDirectory = [&](DownloadsModel& model, Gtk::Window*) { model.setDirectory(chosen); };
    // The way back is offered once a folder has been chosen, and not while the default is in use.
    EXPECT_FALSE(buttonLabelled(*sections, "Use the Downloads folder"));
    click(buttonLabelled(*sections, "Choose\u2026"));
    EXPECT_EQ(stored("VeskDownloadsDirectory"), chosen.string());
    ASSERT_TRUE(buttonLabelled(*sections, "Use the Downloads folder"));
    click(buttonLabelled(*sections, "Use the Downloads folder"));
    // Going back removes the key instead of storing the default folder's path.
    ASSERT_TRUE(runUntil([&] { return stored("VeskDownloadsDirectory").is_null(); }));

    testing::first<Gtk::Switch>(*sections)->set_active(true);
    EXPECT_EQ(stored("VeskDownloadsAskWhereToSave"), true);

    // Found by name because the rows of listed sites may have drop-downs of their own, which would
    // make taking the first one depend on the layout.
    auto* asks = [&]() -> Gtk::DropDown* {
        for (auto* each : testing::all<Gtk::DropDown>(*sections)) {
            if (each->get_name().raw() == "new-site-asks") return each;
        }
        return nullptr;
    }();
    ASSERT_TRUE(asks);
    EXPECT_EQ(asks->get_selected(), 0u) << "the add row starts at asking";
    // Choice 0 stands for asking and is stored as true, choice 1 as false. Zeta goes in first and
    // with a capital, to show that names are lowercased and rows sorted.
    for (const auto& [site, choice] : std::vector<std::pair<std::string, guint>>{{"Zeta.example", 1}, {"alpha.example", 0}}) {
        sections->siteField().set_text(site);
        asks->set_selected(choice);
        click(buttonLabelled(*sections, "Add"));
    }
    EXPECT_EQ(asks->get_selected(), 0u);
    EXPECT_EQ(stored("VeskDownloadsAskWhereToSaveSites"), (Json{{"alpha.example", true}, {"zeta.example", false}}));
    std::vector<std::string> rows;
    for (auto* box : testing::all<Gtk::Box>(*sections)) {
        // A site's row is a box named after the site, so collecting the names in tree order gives
        // the order on screen.
        if (box->get_name().raw().ends_with(".example")) rows.push_back(box->get_name().raw());
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"alpha.example", "zeta.example"}));
    // The first "Remove" belongs to alpha.example, the top row, so zeta.example and its answer are
    // left.
    click(buttonLabelled(*sections, "Remove"));
    ASSERT_TRUE(runUntil([&] { return downloads->siteAskWhereToSave.get().size() == 1; }));
    EXPECT_EQ(stored("VeskDownloadsAskWhereToSaveSites"), (Json{{"zeta.example", false}}));
}

// The desktop's folder panel, as "Choose…" opens it: over the settings, on the current folder.
TEST_F(SettingsSections, ChooseOpensTheFolderPanelOnTheCurrentFolder) {
    const fs::path start = folder / "Downloads", chosen = folder / "Elsewhere";
    fs::create_directories(start);
    fs::create_directories(chosen);
    auto* sections = Gtk::make_managed<DownloadSettingsSections>(*downloads);
    window.set_child(*sections);
    window.present();
    // The panel is not handed to the test, so it is looked for by title among the visible windows.
    // Null means either not open yet or closed again, and both waits below rely on that.
    auto panel = [] () -> GtkWidget* {
        for (auto* each : Gtk::Window::list_toplevels()) {
            if (each->get_visible() && each->get_title() == "Downloads are saved in the folder you choose.") return GTK_WIDGET(each->gobj());
        }
        return nullptr;
    };
    // The file chooser and dialog calls used here are deprecated in newer GTK 4 releases, so their
    // warnings are silenced for this stretch.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    struct Case {
        const char* name;
        int response;
        fs::path directory;
    };
    // Cancelling comes first: the panel has been moved to the other folder by then, yet the model
    // must stay on the starting one. That also lets the second round open on the same folder as
    // the first.
    for (const auto& c : {Case{"cancelled", GTK_RESPONSE_CANCEL, start}, Case{"a folder chosen", GTK_RESPONSE_ACCEPT, chosen}}) {
        SCOPED_TRACE(c.name);
        click(buttonLabelled(*sections, "Choose\u2026"));
        GtkWidget* shown = nullptr;
        ASSERT_TRUE(runUntil([&] { return (shown = panel()) != nullptr; }, 10000));
        EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(shown)), window.gobj());
        EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(shown)));
        auto currentFolder = [&] {
            // The folder comes with a reference of its own, released once the path has been
            // copied. It may be missing while the panel loads, which gives an empty path.
            GFile* current = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(shown));
            fs::path path = current && g_file_peek_path(current) ? g_file_peek_path(current) : "";
            if (current) g_object_unref(current);
            return path;
        };
        EXPECT_TRUE(runUntil([&] { return currentFolder() == start; }, 10000)) << currentFolder();
        GFile* target = g_file_new_for_path(chosen.c_str());
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(shown), target, nullptr);
        g_object_unref(target);
        // The panel changes folders in its own time. Answering before it has arrived could accept
        // the folder it opened on.
        ASSERT_TRUE(runUntil([&] { return currentFolder() == chosen; }, 10000)) << currentFolder();
        // Sends the answer that pressing the panel's own button would send, without having to find
        // that button.
        gtk_dialog_response(GTK_DIALOG(shown), c.response);
        ASSERT_TRUE(runUntil([&] { return panel() == nullptr; }, 10000));
        EXPECT_EQ(downloads->directory.get(), c.directory);
    }
    G_GNUC_END_IGNORE_DEPRECATIONS
    EXPECT_EQ(stored("VeskDownloadsDirectory"), chosen.string());
}

}  // namespace
}  // namespace vesk
