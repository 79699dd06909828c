// Importing from another browser as a user does it: Settings › Import in the running browser,
// real clicks on its rows, the summary, the files written and the address field afterwards.

#include <atomic>

#include <gtkmm/button.h>

#include "app/shell/main_menu.h"
#include "core/base/main_loop.h"
#include "core/history/history_archive.h"
#include "core/settingsscreen/settings_pane.h"
#include "shell_fixture.h"
#include "support/import_fixtures.h"
#include "support/rendering.h"
#include "support/widget_tree.h"
#include "support/xdotool.h"
#include "ui/addressbar/address_field.h"
#include "ui/design/appearance_settings.h"

namespace vesk {
namespace {

using testing::runUntil;
namespace fs = std::filesystem;

const std::string kPersonal = "Google Chrome (Personal)";

class ImportShell : public testing::ShellFixture {
protected:
    std::unique_ptr<import_fixtures::Database> writer;
    std::unique_ptr<VeskAppDelegate> app;
    std::unique_ptr<MainMenu> menu;
    bool quit = false;

    void SetUp() override {
        writer = import_fixtures::writeChromiumTree(folder / "config");
        import_fixtures::writeFirefoxProfile(folder / "firefox");
        writeSession({{""}});
        app = makeDelegate();
        app->startup();
        app->activate();
        menu = std::make_unique<MainMenu>(testing::testApplication(), *app);
    }
    void TearDown() override {
        AppearanceSettings::shared().setOverride(std::nullopt);
        if (quit) return;
        if (app->settingsWindow()) app->settingsWindow()->close();
        app->shutdown();
    }

    // Settings › Import as the menu opens it.
    Gtk::Widget& openPane() {
        settings_pane::select(SettingsPane::browserImport, preferences);
        testing::testApplication().activate_action("settings");
        EXPECT_TRUE(runUntil([&] { return app->settingsWindow() && app->settingsWindow()->get_visible(); }));
        return *app->settingsWindow()->paneWidget(SettingsPane::browserImport);
    }
    bool shows(const std::string& text) { return testing::showsLabel(*app->settingsWindow(), text); }
    std::string texts() {
        std::string all;
        for (const auto& text : testing::labelTexts(*app->settingsWindow())) all += "\n  " + text;
        return all;
    }
    static std::vector<Gtk::Button*> buttons(Gtk::Widget& root, const std::string& title) {
        std::vector<Gtk::Button*> found;
        for (auto* each : testing::all<Gtk::Button>(root))
            if (testing::showsLabel(*each, title) && each->get_mapped()) found.push_back(each);
        return found;
    }
    // The Import button of the row titled `title`: the one inside the smallest part that holds both.
    Gtk::Button* importButton(const std::string& title) {
        for (auto* each : buttons(*app->settingsWindow(), "Import")) {
            for (Gtk::Widget* up = each->get_parent(); up; up = up->get_parent()) {
                if (buttons(*up, "Import").size() > 1) break;
                if (testing::showsLabel(*up, title)) return each;
            }
        }
        return nullptr;
    }
    // A real click at the middle of the widget `find` gives once the window shows it there: a
    // button found before the window's first layout has no size yet, and a click at (0, 0) starts
    // nothing. The widget is looked up on each try, as a rebuilt part replaces its buttons.
    void click(Gtk::Window& window, const std::function<Gtk::Widget*()>& find) {
        graphene_point_t out{};
        auto placed = [&] {
            Gtk::Widget* widget = find();
            if (!widget || widget->get_width() <= 0 || window.get_surface()->get_width() < window.get_width()) return false;
            graphene_point_t in = GRAPHENE_POINT_INIT(widget->get_width() / 2.0f, widget->get_height() / 2.0f);
            if (!gtk_widget_compute_point(widget->gobj(), GTK_WIDGET(window.gobj()), &in, &out)) return false;
            Gtk::Widget* picked = window.pick(out.x, out.y);
            return picked && (picked == widget || picked->is_ancestor(*widget));
        };
        ASSERT_TRUE(runUntil(placed, 10000)) << "the window never showed the widget:" << texts();
        // No window manager raises a presented window over the browser's: the click would go there.
        testing::xdotool(window, "windowraise %1 mousemove --window %1 " + std::to_string(static_cast<int>(out.x)) + " " +
                                     std::to_string(static_cast<int>(out.y)) + " click 1");
    }
    void clickImport(const std::string& title) {
        click(*app->settingsWindow(), [&]() -> Gtk::Widget* {
            Gtk::Button* button = importButton(title);
            return button && button->get_sensitive() ? button : nullptr;
        });
    }
    // Holds the history store's queue until the returned flag is set.
    std::shared_ptr<std::atomic<bool>> holdHistoryStore() {
        auto release = std::make_shared<std::atomic<bool>>(false);
        app->workspace().history().serial(
            [release](HistoryStore&) {
                while (!*release) g_usleep(2000);
                return true;
            },
            [](bool) {});
        return release;
    }
    // The screen with the pane raised, light and dark, when screenshots are asked for.
    void shoot(const std::string& stage) {
        if (testing::screenshotPath(stage).empty()) return;
        Gtk::Window& window = *app->settingsWindow();
        testing::xdotool(window, "windowraise %1");
        for (bool dark : {false, true}) {
            AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
            testing::screenshotScreen(window, "import-pane-" + stage + (dark ? "-dark.png" : "-light.png"));
        }
        AppearanceSettings::shared().setOverride(std::nullopt);
    }
    fs::path library() const { return folder / "Library"; }
    // When the bookmarks file and the day files were last written.
    std::map<fs::path, fs::file_time_type> stamps() const {
        std::map<fs::path, fs::file_time_type> found{{library() / "bookmarks.json", fs::last_write_time(library() / "bookmarks.json")}};
        for (const auto& entry : fs::directory_iterator(library() / "history"))
            if (entry.path().extension() == ".jsonl") found[entry.path()] = entry.last_write_time();
        return found;
    }
};

TEST_F(ImportShell, ImportsAProfileFromSettingsAndAgainFindsNothingNew) {
    openPane();
    ASSERT_TRUE(runUntil([&] { return shows(kPersonal) && shows("Google Chrome (Work)") && shows("Firefox"); }, 10000))
        << texts();
    shoot("before");

    auto release = holdHistoryStore();
    clickImport(kPersonal);
    EXPECT_TRUE(runUntil([&] { return shows("Reading Google Chrome (Personal) history: 0 of 4 visits, 0 days."); }, 10000))
        << texts();
    ASSERT_TRUE(importButton(kPersonal));
    EXPECT_FALSE(importButton(kPersonal)->get_sensitive()) << "one import at a time";
    shoot("running");
    *release = true;
    const std::string summary = "Imported 3 bookmarks and 4 visits over 2 days from Google Chrome (Personal). Your "
                                "bookmarks are in the Bookmarks menu.";
    ASSERT_TRUE(runUntil([&] { return shows(summary); }, 10000)) << texts();
    shoot("done");

    // The bookmarks file and the day files name where each entry came from.
    ASSERT_TRUE(runUntil([&] { return testing::readFile(library() / "bookmarks.json").find("chrome/Default") != std::string::npos; }, 5000));
    for (Date day : {import_fixtures::firstDay(), import_fixtures::secondDay()}) {
        EXPECT_NE(testing::readFile(library() / "history" / history_archive::fileName(day)).find("\"chrome/Default\""),
                  std::string::npos);
    }

    // The address field completes an imported address.
    auto entry = app->windows().entries().front();
    Gtk::Window& window = *entry->window;
    window.present();
    AddressField* field = editLocation(window, *entry->model);
    ASSERT_TRUE(field);
    testing::xdotool(window, "type imported-d");
    EXPECT_TRUE(runUntil([&] {
        for (const auto& row : field->suggestions())
            if (row.payload == import_fixtures::kImportedAddress) return true;
        return false;
    }, 5000)) << field->editor().typed.get();
    testing::xdotool(window, "key Escape key Escape");

    // Again: nothing new, and no file is written.
    auto before = stamps();
    app->settingsWindow()->present();
    clickImport(kPersonal);
    ASSERT_TRUE(runUntil([&] { return shows("Your Google Chrome (Personal) bookmarks and history are already in Vesk."); }, 10000))
        << texts();
    testing::spin(400);  // a bookmarks save would be due 300 ms after a change
    EXPECT_EQ(stamps(), before);
}

// Each batch moves the bar and the words in place: the Stop button a user is pressing stays the same.
TEST_F(ImportShell, TheImportingPartKeepsItsStopButtonAsTheImportGoesOn) {
    openPane();
    ASSERT_TRUE(runUntil([&] { return shows(kPersonal); }, 10000)) << texts();
    auto& importer = app->importer();
    // The profile's two days of two visits each, a batch apiece.
    importer.batchLimit = 2;
    auto release = holdHistoryStore();
    clickImport(kPersonal);
    ASSERT_TRUE(runUntil([&] { return shows("Reading Google Chrome (Personal) history: 0 of 4 visits, 0 days."); }, 10000))
        << texts();
    auto stops = buttons(*app->settingsWindow(), "Stop");
    ASSERT_EQ(stops.size(), 1u);
    Gtk::Button* stop = stops[0];
    // Checked once the pane has taken each change, from an idle queued after its own.
    struct Seen {
        bool live = true;
        int changes = 0;
        bool remade = false;
    };
    auto seen = std::make_shared<Seen>();
    auto watching = importer.progress.changed().connect([this, seen, stop, &importer] {
        main_loop::post([this, seen, stop, &importer] {
            if (!seen->live) return;
            const auto& shown = importer.progress.get();
            if (!shown) return;
            seen->changes += 1;
            seen->remade = seen->remade || buttons(*app->settingsWindow(), "Stop") != std::vector<Gtk::Button*>{stop} ||
                           !shows(shown->status());
        });
    });
    *release = true;
    ASSERT_TRUE(runUntil([&] { return !importer.isRunning(); }, 10000));
    watching.disconnect();
    seen->live = false;
    EXPECT_GE(seen->changes, 2) << "a change per batch";
    EXPECT_FALSE(seen->remade) << "the part was made again";
    EXPECT_TRUE(buttons(*app->settingsWindow(), "Stop").empty()) << "hidden once the import ended";
}

TEST_F(ImportShell, CheckAgainRemakesOnlyTheRowsThatChanged) {
    openPane();
    auto& importer = app->importer();
    ASSERT_TRUE(runUntil([&] { return shows("Google Chrome (Work)") && !importer.isDiscovering.get(); }, 10000)) << texts();
    for (const auto& title : {kPersonal, std::string("Google Chrome (Work)"), std::string("Firefox")}) {
        ASSERT_TRUE(importButton(title)) << title;
        importButton(title)->set_name("shown-before");
    }
    auto kept = [&](const std::string& title) {
        Gtk::Button* button = importButton(title);
        return button && button->get_name() == "shown-before";
    };

    // The Work profile now has history instead of bookmarks: listed still, with other contents.
    auto work = folder / "config" / "google-chrome" / "Profile 1";
    fs::remove(work / "Bookmarks");
    testing::writeFile(work / "History", "");
    int discoveries = 0;
    auto counting = importer.isDiscovering.changed().connect([&] { discoveries += importer.isDiscovering.get() ? 0 : 1; });
    click(*app->settingsWindow(), [&]() -> Gtk::Widget* {
        auto again = buttons(*app->settingsWindow(), "Check Again");
        return again.size() == 1 && again[0]->get_sensitive() ? again[0] : nullptr;
    });
    ASSERT_TRUE(runUntil([&] { return discoveries > 0 && !kept("Google Chrome (Work)"); }, 10000))
        << texts();
    counting.disconnect();
    EXPECT_TRUE(kept(kPersonal));
    EXPECT_TRUE(kept("Firefox"));
    EXPECT_TRUE(shows("Check Again"));
}

TEST_F(ImportShell, ADamagedBookmarksFileFailsWithItsReasonAndStopAndQuitEndARunCleanly) {
    writer.reset();
    testing::writeFile(folder / "config" / "google-chrome" / "Default" / "Bookmarks", "not json");
    openPane();
    clickImport(kPersonal);
    ASSERT_TRUE(runUntil([&] {
        return shows("Google Chrome (Personal) bookmarks could not be read. Quit Google Chrome, then import again.");
    }, 10000)) << texts();
    shoot("failed");

    // Stop while the history is read keeps what was stored.
    auto release = holdHistoryStore();
    clickImport("Google Chrome (Work)");  // bookmarks only: goes through
    ASSERT_TRUE(runUntil([&] { return shows("Imported 1 bookmark from Google Chrome (Work). Your bookmarks are in the Bookmarks menu."); }, 10000))
        << texts();
    testing::writeFile(folder / "config" / "google-chrome" / "Default" / "Bookmarks", "{\"roots\": {}}");
    clickImport(kPersonal);
    ASSERT_TRUE(runUntil([&] { return shows("Stop"); }, 10000)) << texts();
    click(*app->settingsWindow(), [&]() -> Gtk::Widget* {
        auto stop = buttons(*app->settingsWindow(), "Stop");
        return stop.size() == 1 ? stop[0] : nullptr;
    });
    *release = true;
    // The fixture's visits are one batch: once with the store, Stop ends the run with it kept
    // (cancelling between batches is covered by the importer's own tests).
    ASSERT_TRUE(runUntil([&] { return !app->importer().isRunning(); }, 10000));
    const auto& stopped = *app->importer().lastResult.get();
    EXPECT_TRUE(stopped.cancelled || stopped.summary() == "Imported 4 visits over 2 days from Google Chrome (Personal).")
        << stopped.summary();

    // Quitting mid-import closes the reader and leaves no copy.
    release = holdHistoryStore();
    clickImport(kPersonal);
    ASSERT_TRUE(runUntil([&] {
        auto& shown = app->importer().progress.get();
        return shown && shown->step == ImportProgress::Step::history;
    }, 10000));
    *release = true;
    app->settingsWindow()->close();
    app->shutdown();
    quit = true;
    fs::path copies = folder / "ImportCopies";
    EXPECT_TRUE(!fs::exists(copies) || fs::is_empty(copies));
}

}  // namespace
}  // namespace vesk
