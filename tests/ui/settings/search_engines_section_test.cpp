// Settings › Search: the user's own engines added, edited, chosen and removed through the pane.

#include <gtest/gtest.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/stringlist.h>

#include "core/files/preferences.h"
#include "core/release/default_browser.h"
#include "core/search/user_engines.h"
#include "pane_controls.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "support/widget_tree.h"
#include "ui/settings/search_engine_sheet.h"
#include "ui/settings/settings_panes.h"

namespace vesk {
namespace {

using testing::buttonNamed;
using testing::NoRegistry;
using testing::runUntil;
using testing::showsLabel;

SearchEngineSheet* openSheet() {
    for (auto* window : Gtk::Window::list_toplevels()) {
        if (auto* sheet = dynamic_cast<SearchEngineSheet*>(window); sheet && sheet->get_visible()) return sheet;
    }
    return nullptr;
}

std::vector<std::string> entries(Gtk::DropDown& picker) {
    std::vector<std::string> out;
    auto list = std::dynamic_pointer_cast<Gtk::StringList>(picker.get_model());
    for (guint i = 0; list && i < list->get_n_items(); ++i) out.push_back(list->get_string(i));
    return out;
}

class SearchSettings : public ::testing::Test {
protected:
    testing::TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    DefaultBrowser browser{std::make_unique<NoRegistry>(), std::nullopt};
    Gtk::Window window;

    void SetUp() override {
        window.set_default_size(760, 900);
        window.set_child(*settings_panes::general({browser, preferences}));
        window.present();
        ASSERT_TRUE(runUntil([&] { return window.get_mapped(); }));
    }
    Gtk::DropDown* picker() { return testing::first<Gtk::DropDown>(window); }
    void click(const std::string& name) {
        Gtk::Button* button = nullptr;
        ASSERT_TRUE(runUntil([&] { return (button = buttonNamed(window, name)) != nullptr; })) << name;
        g_signal_emit_by_name(button->gobj(), "clicked");
    }
};

TEST_F(SearchSettings, AnEngineIsAddedOnlyWhenWholeAndThenChosenAndRemoved) {
    click("Add Search Engine…");
    SearchEngineSheet* sheet = nullptr;
    ASSERT_TRUE(runUntil([&] { return (sheet = openSheet()) != nullptr && sheet->get_mapped(); }));
    struct Attempt {
        const char* name;
        const char* address;
        const char* keyword;
        const char* problem;
    };
    const Attempt refused[] = {
        {"Wikipedia", "https://en.wikipedia.org/w/index.php?search=", "w",
         "Put %s in the address where the search words go, as in https://example.com/search?q=%s."},
        {"Wikipedia", "https://en.wikipedia.org/w/index.php?search=%s", "w p", "Choose a keyword without spaces."},
    };
    for (const Attempt& each : refused) {
        sheet->name().set_text(each.name);
        sheet->address().set_text(each.address);
        sheet->keyword().set_text(each.keyword);
        sheet->save();
        EXPECT_TRUE(runUntil([&] { return showsLabel(*sheet, each.problem); })) << each.problem;
        EXPECT_FALSE(preferences.contains(user_search_engines::kListKey)) << "nothing saved half";
    }
    sheet->keyword().set_text("w");
    ASSERT_TRUE(testing::paintedFrames(*sheet));
    testing::render(*sheet->get_child(), testing::screenshotPath("search-engine-sheet-light.png"));
    sheet->save();
    ASSERT_TRUE(runUntil([&] { return openSheet() == nullptr; }));
    ASSERT_EQ(user_search_engines::all(preferences).size(), 1u);
    const std::string id = user_search_engines::all(preferences).front().id;

    // The pane lists it with its keyword, and the picker offers it after the built-in engines.
    EXPECT_TRUE(runUntil([&] {
        return showsLabel(window, "Keyword \u201Cw\u201D \u00B7 https://en.wikipedia.org/w/index.php?search=%s");
    }));
    ASSERT_TRUE(runUntil([&] { return picker() && entries(*picker()).size() == 6; }));
    EXPECT_EQ(entries(*picker()),
              (std::vector<std::string>{"Google", "DuckDuckGo", "Bing", "Kagi", "Ecosia", "Wikipedia"}));
    picker()->set_selected(5);
    EXPECT_EQ(preferences.get<std::string>("VeskSearchEngine", ""), id);
    EXPECT_TRUE(runUntil([&] {
        return showsLabel(
            window,
            "Wikipedia offers no suggestions. Pages from your history, bookmarks and tabs still appear as you type.");
    }));
    ASSERT_TRUE(testing::paintedFrames(window));
    testing::render(*window.get_child(), testing::screenshotPath("search-settings-light.png"));
    Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = true;
    ASSERT_TRUE(testing::paintedFrames(window));
    testing::render(*window.get_child(), testing::screenshotPath("search-settings-dark.png"));
    Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = false;

    // An edit keeps its id; a removed default gives the choice back to the built-in one.
    click("Edit Wikipedia");
    ASSERT_TRUE(runUntil([&] { return (sheet = openSheet()) != nullptr; }));
    EXPECT_EQ(sheet->keyword().get_text(), "w");
    sheet->name().set_text("Wikipedia (en)");
    sheet->save();
    ASSERT_TRUE(runUntil([&] { return openSheet() == nullptr; }));
    EXPECT_EQ(user_search_engines::all(preferences).front().id, id);
    ASSERT_TRUE(runUntil([&] { return picker() && entries(*picker()).back() == "Wikipedia (en)"; }));
    EXPECT_EQ(picker()->get_selected(), 5u);

    click("Remove Wikipedia (en)");
    ASSERT_TRUE(runUntil([&] { return user_search_engines::all(preferences).empty(); }));
    EXPECT_FALSE(preferences.contains("VeskSearchEngine"));
    ASSERT_TRUE(runUntil([&] { return picker() && entries(*picker()).size() == 5; }));
    EXPECT_EQ(picker()->get_selected(), 0u);
    EXPECT_TRUE(runUntil(
        [&] { return showsLabel(window, "Searches from Google appear under the address field as you type."); }));
}

}  // namespace
}  // namespace vesk
