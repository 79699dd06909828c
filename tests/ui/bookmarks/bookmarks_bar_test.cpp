// The bookmarks bar in a real window: the preference shows it, the entries fit the width with the
// rest behind "More bookmarks", folder menus pop up, and the context menu acts on the bookmark.

#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include <gtkmm/popovermenu.h>
#include <gtkmm/window.h>

#include "core/browser/window_fixture.h"
#include "support/rendering.h"
#include "support/xdotool.h"
#include "ui/bookmarks/bookmark_menus.h"
#include "ui/bookmarks/bookmarks_bar.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/design_system.h"

namespace vesk {
namespace {

class BookmarksBarTest : public ::testing::Test {
protected:
    testing::Window window{"docs", {}, "docs"};
    Gtk::Window host;
    BookmarksBar* bar = nullptr;

    void SetUp() override {
        DesignSystem::shared();
        testing::Window::preferences().set(BookmarksBar::kPreference, true);
        bar = Gtk::make_managed<BookmarksBar>(window.model, 0);
        bar->set_valign(Gtk::Align::START);
        host.set_default_size(900, 60);
        host.set_child(*bar);
        host.present();
        ASSERT_TRUE(testing::runUntil([&] { return bar->get_mapped() && bar->get_width() > 0; }));
    }
    void TearDown() override {
        AppearanceSettings::shared().setOverride(std::nullopt);
        host.destroy();
    }
    // Light and dark pictures, when VESK_SCREENSHOTS names a folder.
    void screenshots(const std::string& name) {
        for (bool dark : {false, true}) {
            AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
            testing::runUntil([] { return false; }, 100);
            testing::render(host, testing::screenshotPath(name + (dark ? "-dark.png" : "-light.png")));
        }
    }

    // An open menu keeps the pointer's grab past the window; later tests click.
    static void closeMenus(Gtk::Widget& button) {
        for (auto* child = button.get_first_child(); child; child = child->get_next_sibling()) {
            if (auto* menu = dynamic_cast<Gtk::PopoverMenu*>(child)) menu->popdown();
        }
        EXPECT_TRUE(testing::runUntil([&] {
            for (auto* child = button.get_first_child(); child; child = child->get_next_sibling()) {
                if (dynamic_cast<Gtk::PopoverMenu*>(child) && child->get_mapped()) return false;
            }
            return true;
        }));
    }

    void add(const std::string& title, std::optional<std::string> folder = std::nullopt) {
        window.session->editBookmarks(
            [&](BookmarkCollection& c) { c.add("https://" + title + ".example/", title, folder); });
    }
    // Waits for the layout of `width` and answers how many entries show.
    std::size_t shownAt(int width) {
        host.set_default_size(width, 60);
        bool placed = testing::runUntil([&] { return bar->get_width() == width && bar->get_allocated_width() == width; });
        EXPECT_TRUE(placed);
        testing::runUntil([] { return false; }, 50);
        return bar->shown();
    }
};

TEST_F(BookmarksBarTest, ThePreferenceShowsItAndAnEmptyBarSaysHowToFillIt) {
    EXPECT_TRUE(bar->get_visible());
    EXPECT_TRUE(bar->emptyText().get_child_visible());
    EXPECT_EQ(bar->emptyText().get_text(), "Bookmark a page with Ctrl+D to keep it here.");
    EXPECT_FALSE(bar->overflow().get_child_visible());
    testing::Window::preferences().set(BookmarksBar::kPreference, false);
    EXPECT_FALSE(bar->get_visible());
    testing::Window::preferences().set(BookmarksBar::kPreference, true);

    window.model->bookmarkPage();
    ASSERT_EQ(bar->entries().size(), 1u);
    EXPECT_TRUE(testing::runUntil([&] { return !bar->emptyText().get_child_visible(); }));
}

TEST_F(BookmarksBarTest, EntriesMoveBehindMoreBookmarksWhereTheSumsSay) {
    for (const char* name : {"alpha", "bravo-charlie", "delta", "echo-foxtrot-golf", "hotel"}) add(name);
    add("inner", "Reading");
    ASSERT_EQ(bar->entries().size(), 6u);
    for (int width : {900, 420, 260}) {
        std::size_t expected = BarEntry::fitting(bar->entries(), width - 20, 2, 28, BookmarksBar::titleWidth);
        EXPECT_EQ(shownAt(width), expected) << width;
        EXPECT_EQ(bar->overflow().get_child_visible(), expected < 6) << width;
        for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(bar->entryButtons()[i]->get_child_visible(), i < expected) << width << " " << i;
    }
    EXPECT_LT(shownAt(260), 6u) << "a narrow bar overflows";
    shownAt(420);
    screenshots("bookmarks-bar");
}

TEST_F(BookmarksBarTest, AFolderPopsItsMenuAndADeclaredEmptyOneSaysEmpty) {
    window.session->editBookmarks([](BookmarkCollection& c) { c.folders.push_back("Later"); });
    ASSERT_EQ(bar->entries().size(), 1u);
    auto menu = bookmark_menus::folderMenu("Later", {window.session->bookmarks.get(), window.session->bookmarkFolders.get()});
    ASSERT_EQ(menu->get_n_items(), 1);
    GVariant* label = g_menu_model_get_item_attribute_value(G_MENU_MODEL(menu->gobj()), 0, "label", G_VARIANT_TYPE_STRING);
    ASSERT_TRUE(label);
    EXPECT_STREQ(g_variant_get_string(label, nullptr), "Empty");
    g_variant_unref(label);
    EXPECT_FALSE(bar->actions()->get_action_enabled("empty"));

    bar->entryButtons()[0]->activate();
    ASSERT_TRUE(testing::runUntil([&] {
        for (auto* child = bar->entryButtons()[0]->get_first_child(); child; child = child->get_next_sibling()) {
            if (dynamic_cast<Gtk::PopoverMenu*>(child) && child->get_visible()) return true;
        }
        return false;
    }));
    screenshots("bookmarks-bar-folder");
    closeMenus(*bar->entryButtons()[0]);
}

TEST_F(BookmarksBarTest, ModifiersChooseTheTabAndTheContextMenuActsOnTheBookmark) {
    struct Case {
        Gdk::ModifierType keys;
        LinkDisposition disposition;
    };
    using M = Gdk::ModifierType;
    const Case cases[] = {
        {M{}, LinkDisposition::currentTab},
        {M::SHIFT_MASK, LinkDisposition::currentTab},
        {M::CONTROL_MASK, LinkDisposition::backgroundTab},
        {M::CONTROL_MASK | M::SHIFT_MASK, LinkDisposition::foregroundTab},
    };
    for (const auto& c : cases) EXPECT_EQ(bookmark_menus::disposition(c.keys), c.disposition);

    add("kept");
    const std::string id = window.session->bookmarks.get()[0].id;
    std::size_t tabs = window.model->tabs.get().size();
    bar->activate_action("bookmarks.openBackground", Glib::Variant<Glib::ustring>::create("https://kept.example/"));
    EXPECT_EQ(window.model->tabs.get().size(), tabs + 1);
    EXPECT_EQ(window.selectedName(), "docs") << "a background tab leaves the selection";

    window.model->bookmarkEditor.isNew = true;
    bar->activate_action("bookmarks.edit", Glib::Variant<Glib::ustring>::create(id));
    EXPECT_EQ(window.model->bookmarkEditor.bookmarkID.get(), id);
    EXPECT_FALSE(window.model->bookmarkEditor.isNew);

    bar->activate_action("bookmarks.delete", Glib::Variant<Glib::ustring>::create(id));
    EXPECT_TRUE(window.session->bookmarks.get().empty());
    EXPECT_TRUE(bar->entries().empty());
    EXPECT_EQ(window.model->bookmarkEditor.bookmarkID.get(), std::nullopt);
}

// A real pointer: a plain click opens in the tab, a Ctrl-click in a background tab, and a click on a
// folder pops its menu.
TEST_F(BookmarksBarTest, ThePointerOpensWithTheKeysHeldAndPopsFolders) {
    add("kept");
    add("inner", "Reading");
    ASSERT_EQ(bar->entryButtons().size(), 2u);
    const std::string title = "vesk-bookmarks-bar-" + std::to_string(::getpid());
    host.set_title(title);
    auto click = [&](Gtk::Widget& target, const std::string& keys) {
        ASSERT_TRUE(testing::runUntil([&] { return target.get_mapped() && target.get_width() > 0; }));
        double x = 0, y = 0;
        ASSERT_TRUE(target.translate_coordinates(host, target.get_width() / 2.0, target.get_height() / 2.0, x, y));
        testing::xdotoolOnWindowNamed(title, "mousemove --window %1 1 1 mousemove --window %1 " +
                                                 std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y)) +
                                                 (keys.empty() ? "" : " keydown " + keys) + " click 1" +
                                                 (keys.empty() ? "" : " keyup " + keys));
    };
    std::size_t tabs = window.model->tabs.get().size();
    click(*bar->entryButtons()[0], "ctrl");
    ASSERT_TRUE(testing::runUntil([&] { return window.model->tabs.get().size() == tabs + 1; }));
    EXPECT_EQ(window.selectedName(), "docs") << "a background tab leaves the selection";

    click(*bar->entryButtons()[0], "");
    ASSERT_TRUE(testing::runUntil([&] {
        auto shown = window.model->active();
        return shown && (shown->url.get() == "https://kept.example/" || shown->requestedURL.get() == "https://kept.example/");
    }));
    EXPECT_EQ(window.model->tabs.get().size(), tabs + 1) << "a plain click opens in the tab";

    click(*bar->entryButtons()[1], "");
    ASSERT_TRUE(testing::runUntil([&] {
        for (auto* child = bar->entryButtons()[1]->get_first_child(); child; child = child->get_next_sibling()) {
            if (dynamic_cast<Gtk::PopoverMenu*>(child) && child->get_mapped()) return true;
        }
        return false;
    }));
    closeMenus(*bar->entryButtons()[1]);
}

}  // namespace
}  // namespace vesk
