// The bookmarks bar in a real window: the preference shows it, the entries fit the width with the
// rest behind "More bookmarks", folder menus pop up, and the context menu acts on the bookmark.

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include "core/browser/window_fixture.h"
#include "support/rendering.h"
#include "support/widget_tree.h"
#include "support/xdotool.h"
#include "ui/bookmarks/bookmark_menus.h"
#include "ui/bookmarks/bookmarks_bar.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/design_system.h"
#include "ui/design/favicon.h"
#include "ui/design/symbols.h"
#include "ui/design/vesk_color.h"

namespace vesk {
namespace {

// Puts a real bookmarks bar into a small window, changes bookmarks through the session and
// preferences through the shared store, and checks the entries, menus and colours that follow.
// Entries follow the session at once, while what is visible waits for a layout or a frame, so
// tests read the first directly and wait for the second. Menus are found as popover children of
// the button that opened them. The window, the preference and the appearance override are shared
// state that setup and teardown bring back to a known point.
class BookmarksBarTest : public ::testing::Test {
protected:
    testing::Window window{"docs", {}, "docs"};
    Gtk::Window host;
    BookmarksBar* bar = nullptr;

    void SetUp() override {
        DesignSystem::shared();
        // The preference is set before the bar is made, so the bar starts out shown and the wait
        // for a mapped bar with a width can succeed.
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
            // A condition that never holds turns runUntil into a plain pause, which gives the new
            // colours time to arrive before the picture is taken. Its result is ignored on
            // purpose.
            testing::runUntil([] { return false; }, 100);
            testing::render(host, testing::screenshotPath(name + (dark ? "-dark.png" : "-light.png")));
        }
    }

    // An open menu keeps the pointer's grab past the window; later tests click.
    static void closeMenus(Gtk::Widget& button) {
        for (auto* child = button.get_first_child(); child; child = child->get_next_sibling()) {
            if (auto* menu = dynamic_cast<Gtk::PopoverMenu*>(child)) menu->popdown();
        }
        // Closing is finished when no menu among the button's children is mapped any more, which
        // can be later than the popdown call itself.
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
        // The window's new size reaches the bar with a later layout, so both width readings must
        // agree with the request before the entries are counted. The short pause after it lets the
        // bar finish placing them.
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
    // Read without a wait: the bar has to follow the preference within the call that sets it.
    EXPECT_FALSE(bar->get_visible());
    testing::Window::preferences().set(BookmarksBar::kPreference, true);

    window.model->bookmarkPage();
    ASSERT_EQ(bar->entries().size(), 1u);
    // The hint is hidden by the layout, not by the change of entries, so this needs a wait
    // although the entry itself was there at once.
    EXPECT_TRUE(testing::runUntil([&] { return !bar->emptyText().get_child_visible(); }));
}

TEST_F(BookmarksBarTest, EntriesMoveBehindMoreBookmarksWhereTheSumsSay) {
    for (const char* name : {"alpha", "bravo-charlie", "delta", "echo-foxtrot-golf", "hotel"}) add(name);
    add("inner", "Reading");
    // Five loose bookmarks and one folder make six entries; the bookmark inside "Reading" is
    // reached through its folder and is not counted.
    ASSERT_EQ(bar->entries().size(), 6u);
    for (int width : {900, 420, 260}) {
        // The expected number uses the bar's own title measure, so the test holds in any font. For
        // a bar 900 wide the entries get 880 to share.
        auto measure = [&](const std::string& title) { return bar->titleWidth(title); };
        std::size_t expected = BarEntry::fitting(bar->entries(), width - 20, 2, 28, measure);
        EXPECT_EQ(shownAt(width), expected) << width;
        EXPECT_EQ(bar->overflow().get_child_visible(), expected < 6) << width;
        // Entries are dropped from the end: if four fit, indices 0 to 3 show and 4 and 5 are
        // hidden, with no gaps between.
        for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(bar->entryButtons()[i]->get_child_visible(), i < expected) << width << " " << i;
    }
    EXPECT_LT(shownAt(260), 6u) << "a narrow bar overflows";
    // The last layout was 260 wide, so the bar is widened again for a picture with more entries in
    // it.
    shownAt(420);
    screenshots("bookmarks-bar");
}

// The desktop's font, not the one the toolkit guesses, sets the titles' widths: a title shorter than the
// limit shows whole, in any font.
TEST_F(BookmarksBarTest, TitlesUnderTheLimitShowWholeInTheDesktopsFont) {
    for (const char* name : {"Reading-list", "Documentation", "mm", "Weekly-planning"}) add(name);
    add("Quarterly-reports", "Quarterly-reports");
    auto settings = Gtk::Settings::get_default();
    // The font is a setting of the whole process, so it is kept here and put back at the end.
    Glib::ustring before = settings->property_gtk_font_name().get_value();
    for (const char* font : {"Sans 11", "Monospace 11", "Serif 13"}) {
        settings->property_gtk_font_name().set_value(font);
        std::vector<std::string> cut;
        // The list of cut titles is emptied on each try, because titles cut under the previous
        // font would otherwise stay in it. The wait succeeds when all five entries show and none
        // of their labels is ellipsized, so hiding an entry cannot pass for fitting it.
        auto whole = [&] {
            cut.clear();
            for (std::size_t i = 0; i < bar->shown(); ++i) {
                auto* title = testing::first<Gtk::Label>(*bar->entryButtons()[i]);
                if (title && pango_layout_is_ellipsized(title->get_layout()->gobj())) cut.push_back(title->get_text());
            }
            return bar->shown() == 5 && cut.empty();
        };
        EXPECT_TRUE(testing::runUntil(whole))
            << font << ": " << bar->shown() << " shown, " << (cut.empty() ? "" : cut.front() + " cut");
        if (std::string(font) == "Monospace 11") screenshots("bookmarks-bar-monospace");
    }
    settings->property_gtk_font_name().set_value(before);
}

TEST_F(BookmarksBarTest, AFolderPopsItsMenuAndADeclaredEmptyOneSaysEmpty) {
    // A folder can be declared without a bookmark in it, and that alone is enough to give it an
    // entry on the bar.
    window.session->editBookmarks([](BookmarkCollection& c) { c.folders.push_back("Later"); });
    ASSERT_EQ(bar->entries().size(), 1u);
    auto menu = bookmark_menus::folderMenu("Later", {window.session->bookmarks.get(), window.session->bookmarkFolders.get()});
    ASSERT_EQ(menu->get_n_items(), 1);
    // GLib hands over a reference to the value, or null when the attribute is missing, so it is
    // checked first and released after the comparison.
    GVariant* label = g_menu_model_get_item_attribute_value(G_MENU_MODEL(menu->gobj()), 0, "label", G_VARIANT_TYPE_STRING);
    ASSERT_TRUE(label);
    EXPECT_STREQ(g_variant_get_string(label, nullptr), "Empty");
    g_variant_unref(label);
    // The "Empty" line is there to be read, so the action of that name is disabled and the line
    // cannot be chosen.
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
    // Control decides whether a new tab opens, and Shift then decides whether it comes to the
    // front. Shift alone changes nothing, so it gives the current tab just as no key does.
    const Case cases[] = {
        {M{}, LinkDisposition::currentTab},
        {M::SHIFT_MASK, LinkDisposition::currentTab},
        {M::CONTROL_MASK, LinkDisposition::backgroundTab},
        {M::CONTROL_MASK | M::SHIFT_MASK, LinkDisposition::foregroundTab},
    };
    for (const auto& c : cases) EXPECT_EQ(bookmark_menus::disposition(c.keys), c.disposition);

    add("kept");
    // The id is copied because deleting the bookmark below removes the element it was read from.
    const std::string id = window.session->bookmarks.get()[0].id;
    std::size_t tabs = window.model->tabs.get().size();
    bar->activate_action("bookmarks.openBackground", Glib::Variant<Glib::ustring>::create("https://kept.example/"));
    EXPECT_EQ(window.model->tabs.get().size(), tabs + 1);
    EXPECT_EQ(window.selectedName(), "docs") << "a background tab leaves the selection";

    // The flag is set to true first, so the check after the action shows that editing really
    // clears it and does not merely find it false.
    window.model->bookmarkEditor.isNew = true;
    bar->activate_action("bookmarks.edit", Glib::Variant<Glib::ustring>::create(id));
    EXPECT_EQ(window.model->bookmarkEditor.bookmarkID.get(), id);
    EXPECT_FALSE(window.model->bookmarkEditor.isNew);

    bar->activate_action("bookmarks.delete", Glib::Variant<Glib::ustring>::create(id));
    EXPECT_TRUE(window.session->bookmarks.get().empty());
    EXPECT_TRUE(bar->entries().empty());
    // The edit action left the editor on this bookmark, so deleting it must also let go of its id,
    // or the editor would point at something that no longer exists.
    EXPECT_EQ(window.model->bookmarkEditor.bookmarkID.get(), std::nullopt);
}

std::string text(const std::array<int, 4>& c) {
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + "," + std::to_string(c[3]);
}

// Expected colours come from the appearance in force and are premultiplied like the rendered
// pixels, so the two can be compared channel by channel.
std::array<int, 4> token(VeskColor::Token which) {
    return testing::premultiplied(vesk_color::value(which, DesignSystem::shared().appearance()));
}

// A pixel of the bar inside the entry's padding, clear of its icon and title.
std::array<int, 4> fillOf(BookmarksBar& bar, Gtk::Widget& entry) {
    graphene_rect_t bounds{};
    EXPECT_TRUE(gtk_widget_compute_bounds(entry.gobj(), GTK_WIDGET(bar.gobj()), &bounds));
    // The point lies 3 to the right of the entry's left edge and halfway down. An entry at 10, 4
    // that is 28 high is read at 13, 18.
    return testing::render(bar).premultiplied(static_cast<int>(bounds.origin.x) + 3,
                                              static_cast<int>(bounds.origin.y + bounds.size.height / 2));
}

TEST_F(BookmarksBarTest, TheHoverFillEasesInAndOut) {
    add("kept");
    Gtk::Button& entry = *bar->entryButtons()[0];
    ASSERT_TRUE(testing::paintedFrames(*bar, 2));
    const auto paper = token(VeskColor::Token::paper), sunk = token(VeskColor::Token::paperSunk);
    // If the two colours were within the tolerance of each other, the checks below would pass with
    // no fill at all, so their difference is established first.
    ASSERT_FALSE(testing::close(paper, sunk, 3));
    EXPECT_TRUE(testing::close(fillOf(*bar, entry), paper, 2)) << "no fill at rest: " << text(fillOf(*bar, entry)) << " not " << text(paper);

    struct Step {
        const char* what;
        bool hovered;
        std::array<int, 4> from, to;
    };
    // The order matters: the second step starts from the full hover fill that the first one ends
    // with. Both compare against the colour they are heading for.
    for (const auto& [what, hovered, from, to] : {Step{"in", true, paper, sunk}, Step{"out", false, sunk, paper}}) {
        SCOPED_TRACE(what);
        // The state flag is set by hand, so no pointer is needed. The false keeps the entry's
        // other state flags as they are.
        if (hovered) entry.set_state_flags(Gtk::StateFlags::PRELIGHT, false);
        else entry.unset_state_flags(Gtk::StateFlags::PRELIGHT);
        ASSERT_TRUE(testing::paintedFrames(*bar, 1));
        // One painted frame after the change the colour must still be short of its goal. A fill
        // that jumped would pass the wait below, so this line is what proves the easing.
        EXPECT_FALSE(testing::close(fillOf(*bar, entry), to, 3)) << "the first frame is not there yet";
        EXPECT_TRUE(testing::runUntil([&] { return testing::paintedFrames(*bar, 1) && testing::close(fillOf(*bar, entry), to, 2); }, 3000))
            << text(fillOf(*bar, entry)) << " not " << text(to);
    }
    entry.set_state_flags(Gtk::StateFlags::PRELIGHT, false);
    EXPECT_TRUE(testing::runUntil([&] { return testing::paintedFrames(*bar, 1) && testing::close(fillOf(*bar, entry), sunk, 2); }, 3000));
    screenshots("bookmarks-bar-hover");
}

// A menu's rows as a test reads them.
struct MenuRow {
    Gtk::Button* button = nullptr;
    std::string tooltip;
    bool siteIcon = false, globe = false, folder = false;
};

// Walks the widget tree and gathers bookmark rows under their titles; two rows with the same title
// would leave the later one. The button pointers belong to the menu and are good for as long as
// its rows exist.
std::map<std::string, MenuRow> menuRows(Gtk::Widget& menu) {
    std::map<std::string, MenuRow> rows;
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& widget) {
        if (auto* button = dynamic_cast<Gtk::Button*>(&widget); button && button->has_css_class("vesk-menu-bookmark")) {
            MenuRow found{button, button->get_tooltip_text()};
            std::string title;
            std::function<void(Gtk::Widget&)> inside = [&](Gtk::Widget& part) {
                // The last label met becomes the title, and icons are collected from anywhere
                // inside the row, however deep the row nests them.
                if (auto* label = dynamic_cast<Gtk::Label*>(&part)) title = label->get_text();
                if (dynamic_cast<FaviconView*>(&part)) found.siteIcon = true;
                if (auto* image = dynamic_cast<Gtk::Image*>(&part)) {
                    found.globe |= image->get_icon_name().raw() == symbols::iconName("globe");
                    found.folder |= image->get_icon_name().raw() == symbols::iconName("folder");
                }
                for (auto* child = part.get_first_child(); child; child = child->get_next_sibling()) inside(*child);
            };
            inside(*button);
            rows[title] = found;
            // The walk stops at a row, so rows of a submenu hanging on that button are not mixed
            // with those of this menu. They are read by a call of their own on the inner menu.
            return;
        }
        for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) walk(*child);
    };
    walk(menu);
    return rows;
}

// Looks at direct children and asks for a mapped one, so a menu that exists but is closed does not
// count. Null means nothing is open yet, which lets callers wait on the result.
Gtk::PopoverMenu* shownMenuOf(Gtk::Widget& opener) {
    for (auto* child = opener.get_first_child(); child; child = child->get_next_sibling())
        if (auto* menu = dynamic_cast<Gtk::PopoverMenu*>(child); menu && menu->get_mapped()) return menu;
    return nullptr;
}

TEST_F(BookmarksBarTest, FolderAndOverflowMenusShowSiteIconsFolderImagesAndAddresses) {
    // The icon is painted in memory and encoded once, so the test needs no image file. Cairo may
    // deliver the PNG in several pieces, hence the append.
    static const std::string png = [] {
        auto surface = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, 64, 64);
        auto cairo = Cairo::Context::create(surface);
        cairo->set_source_rgb(0.9, 0.2, 0.1);
        cairo->paint();
        std::string bytes;
        surface->write_to_png_stream([&](const unsigned char* data, unsigned int length) {
            bytes.append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        });
        return bytes;
    }();
    window.session->editBookmarks([](BookmarkCollection& c) {
        c.add("https://iconic.example/", "Iconic", std::string("Reading"));
        c.add("https://plain.example/page", "Plain", std::string("Reading \u203A Later"));
    });
    // One host gets an icon and the other does not, so both the site icon and the globe that
    // stands in for a missing one are seen.
    window.icons["iconic.example"] = std::make_shared<SiteIcon>(SiteIcon{png});
    // "Later" is nested in "Reading", so the two bookmarks give a single entry on the bar.
    ASSERT_EQ(bar->entryButtons().size(), 1u);
    Gtk::Button& folder = *bar->entryButtons()[0];
    folder.activate();
    Gtk::PopoverMenu* menu = nullptr;
    ASSERT_TRUE(testing::runUntil([&] { return (menu = shownMenuOf(folder)) != nullptr; }));
    auto rows = menuRows(*menu);
    // The count is checked before the rows are used: looking up a missing title in a map adds an
    // empty row, which would hide the real reason for a failure.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows["Iconic"].tooltip, "https://iconic.example/");
    EXPECT_TRUE(rows["Iconic"].siteIcon);
    EXPECT_TRUE(rows["Later"].folder) << "a subfolder carries the folder image";
    EXPECT_EQ(rows["Later"].tooltip, "");

    rows["Later"].button->activate();
    Gtk::PopoverMenu* inner = nullptr;
    ASSERT_TRUE(testing::runUntil([&] { return (inner = shownMenuOf(*rows["Later"].button)) != nullptr; })) << "the subfolder opens beside";
    auto innerRows = menuRows(*inner);
    ASSERT_EQ(innerRows.size(), 1u);
    EXPECT_EQ(innerRows["Plain"].tooltip, "https://plain.example/page");
    EXPECT_TRUE(innerRows["Plain"].globe) << "no stored icon: the globe";
    // Activating a button from code shows it pressed for a moment, and pictures taken then would
    // show that state.
    auto pressed = [](Gtk::Widget& widget) { return (widget.get_state_flags() & Gtk::StateFlags::ACTIVE) == Gtk::StateFlags::ACTIVE; };
    EXPECT_TRUE(testing::runUntil([&] { return !pressed(folder) && !pressed(*rows["Later"].button); })) << "the key press has passed";
    // Colours ease into the new appearance: each picture waits for a frame that changed nothing.
    auto settled = [&] {
        std::vector<std::uint8_t> before;
        // Bar and menu are rendered after each painted frame and compared with the round before.
        // The first round is compared with nothing and cannot match, so at least two pictures are
        // taken.
        return testing::runUntil([&] {
            testing::paintedFrames(*inner, 1);
            auto now = testing::render(*bar).bytes, menuNow = testing::render(*menu).bytes;
            now.insert(now.end(), menuNow.begin(), menuNow.end());
            bool same = now == before;
            before = std::move(now);
            return same;
        });
    };
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        EXPECT_TRUE(settled());
        testing::screenshotScreen(*inner, dark ? "bookmarks-bar-folder-icons-dark.png" : "bookmarks-bar-folder-icons-light.png");
    }
    AppearanceSettings::shared().setOverride(std::nullopt);

    innerRows["Plain"].button->activate();
    EXPECT_TRUE(testing::runUntil([&] {
        // There may be no active tab, so that is tested first. The address can still be the
        // requested one while the page has not taken it over, so either field will do.
        auto shown = window.model->active();
        return shown && (shown->url.get() == "https://plain.example/page" || shown->requestedURL.get() == "https://plain.example/page");
    })) << "a row opens its bookmark";
    EXPECT_TRUE(testing::runUntil([&] { return !inner->get_visible() && !menu->get_visible(); })) << "and closes both menus";
    closeMenus(folder);

    // The overflow's folders and bookmarks come as the same rows.
    add("loose");
    const BookmarkCollection collection{window.session->bookmarks.get(), window.session->bookmarkFolders.get()};
    auto overflow = bookmark_menus::overflowMenu(bar->entries());
    // This menu is never opened: its rows are built straight into the widget and read from there.
    // The icon lookup answers null, so the loose bookmark must show the globe.
    Gtk::PopoverMenu unshown(overflow);
    bookmark_menus::addBookmarkRows(unshown, overflow, collection, [](const std::string&) { return nullptr; });
    auto overflowRows = menuRows(unshown);
    EXPECT_TRUE(overflowRows["Reading"].folder);
    EXPECT_EQ(overflowRows["loose"].tooltip, "https://loose.example/");
    EXPECT_TRUE(overflowRows["loose"].globe);
}

// A real pointer: a plain click opens in the tab, a Ctrl-click in a background tab, and a click on a
// folder pops its menu.
TEST_F(BookmarksBarTest, ThePointerOpensWithTheKeysHeldAndPopsFolders) {
    add("kept");
    add("inner", "Reading");
    ASSERT_EQ(bar->entryButtons().size(), 2u);
    // The process id makes the title unique, so xdotool finds this window even when another run of
    // the tests has one open.
    const std::string title = "vesk-bookmarks-bar-" + std::to_string(::getpid());
    host.set_title(title);
    auto click = [&](Gtk::Widget& target, const std::string& keys) {
        ASSERT_TRUE(testing::runUntil([&] { return target.get_mapped() && target.get_width() > 0; }));
        double x = 0, y = 0;
        // The target's centre is converted to the window's coordinates, because the pointer is
        // placed relative to the window.
        ASSERT_TRUE(target.translate_coordinates(host, target.get_width() / 2.0, target.get_height() / 2.0, x, y));
        // The pointer first goes to the window's corner and then to the target, so it really moves
        // even if it was already there. With "ctrl" the command ends in "keydown ctrl click 1
        // keyup ctrl", and releasing the key keeps it from affecting later clicks.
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
    // The count is still one more than at the start, from the Ctrl-click. The plain click loaded
    // its address in the selected tab and added none.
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
