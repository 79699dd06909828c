// Tab rows and group headers up close: where the row's pieces stand, its focus ring, what the row
// and group menus offer, how a header reads and hovers, and the rename field in light and dark.

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/settings.h>

#include "support/rendering.h"
#include "support/widget_tree.h"
#include "ui/design/context_menu.h"
#include "ui/design/symbols.h"
#include "ui/wall/group_header.h"
#include "ui/wall/wall_menus.h"
#include "wall_fixture.h"

namespace vesk::testing {
namespace {

// Dark or light for a test's span.
struct Dark {
    // Takes effect before the constructor returns, so a Root built after it starts in this
    // appearance. The destructor goes to light whatever was set before, so a Dark nested in
    // another would leave the outer one light.
    explicit Dark(bool on) { set(on); }
    ~Dark() { set(false); }
    static void set(bool on) {
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = on;
        // Waits for the restyled windows, so a render straight after does not catch the old
        // colours. EXPECT rather than a fatal check lets the test go on to its own findings.
        EXPECT_TRUE(testing::everyWindowLaidOutAndDrawn());
    }
};

// A premultiplied pixel laid over an opaque ground.
std::array<int, 4> over(const std::array<int, 4>& pixel, const std::array<int, 4>& ground) {
    // The pixel's colour already carries its alpha, so only the ground is scaled. A channel of 60
    // at alpha 128 over 200 gives 60 + 200 * 127 / 255 = 159, the division dropping its fraction.
    // The ground's own alpha is not read, hence the opaque result.
    std::array<int, 4> out{};
    for (int i = 0; i < 3; ++i) out[i] = pixel[i] + ground[i] * (255 - pixel[3]) / 255;
    out[3] = 255;
    return out;
}

// WCAG contrast of two opaque pixels.
double contrast(const std::array<int, 4>& a, const std::array<int, 4>& b) {
    // Alpha is ignored here: a translucent pixel has to go through over() first, or its contrast
    // means nothing.
    auto luminance = [](const std::array<int, 4>& p) {
        auto linear = [](int c) {
            double v = c / 255.0;
            // sRGB is a straight line near black and a power curve above it: a channel of 10
            // (0.039) is divided, one of 11 (0.043) goes through the power.
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(p[0]) + 0.7152 * linear(p[1]) + 0.0722 * linear(p[2]);
    };
    double la = luminance(a), lb = luminance(b);
    // Taking the lighter on top makes the order of the arguments irrelevant. The result runs from
    // 1 for equal colours to 1.05 / 0.05 = 21 for white on black.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(TabRowLayout, TheTitleKeepsItsRoomAndPressesLandOnTheTrailingGlyphs) {
    // Three rows cover the three trailing states: silent and unselected, playing and unselected,
    // playing and selected.
    Root root("a b c", 1280, 820, {}, "a");
    root.window.tab("c")->isPlayingAudio.set(true);
    root.window.tab("a")->isPlayingAudio.set(true);
    // The sound changes what stands at the row's end, so the layout has to catch up before
    // anything is measured.
    root.settle();
    using Press = TabRowView::Press;
    struct Case {
        const char* name;
        // One glyph takes 6 + 18 = 24 points, two take 6 + 18 + 18 = 42.
        double trailing;  // where the trailing part starts, from the row's right edge
        Press nearEdge, beforeIt, further;
    };
    // The edge's glyph is 18 points wide, 6 in from the right; the title stops 9 points before the trailing part.
    const Case cases[] = {
        {"b", 24, Press::selecting, Press::selecting, Press::selecting},  // the unseen cross keeps its room
        {"c", 24, Press::muting, Press::selecting, Press::selecting},     // the speaker at the edge, no cross
        {"a", 42, Press::closing, Press::muting, Press::selecting},       // selected: the cross at the edge, the speaker before it
    };
    for (const auto& c : cases) {
        TabRowView& row = *root.row(c.name);
        double width = row.get_width();
        // title() hands out a const reference while frameOf wants a mutable widget; the cast
        // serves measuring only.
        Rect title = frameOf(const_cast<TabTitle&>(row.title()), row);
        // A margin of 9, the icon's 16 and a gap of 9: the title starts at 34 in every state,
        // whatever stands at the other end.
        EXPECT_EQ(title.x, 9 + 16 + 9) << c.name;
        EXPECT_EQ(title.maxX(), width - c.trailing - 9) << c.name;
        // The three probes count from the right edge: 15 is the middle of the edge glyph (6 + 9),
        // 33 the middle of the one before it (24 + 9), and 70 lies past both, in the title even
        // when that stops at 42 + 9 = 51. Row b answers selecting at 15 although room is kept
        // there, since its cross is not shown.
        EXPECT_EQ(row.slotAt(width - 15), c.nearEdge) << c.name;
        EXPECT_EQ(row.slotAt(width - 33), c.beforeIt) << c.name;
        EXPECT_EQ(row.slotAt(width - 70), c.further) << c.name;
    }
}

TEST(TabRowLooks, TheFocusRingShowsOnlyForTheKeyboard) {
    Root root("a b", 1280, 820, {}, "a");
    TabRowView& row = *root.row("b");
    // Focus is taken once and kept through both passes, so the window's focus-visible flag is the
    // only thing that differs between the two renders.
    row.grab_focus();
    for (bool keyboard : {false, true}) {
        root.host.set_focus_visible(keyboard);
        root.settle();
        ASSERT_TRUE(row.has_focus());
        // Only the pass with the ring asks for a screenshot; the other hands over an empty path.
        Rendered drawn = render(row, keyboard ? screenshotPath("row-focus.png") : std::filesystem::path());
        // The ring is a line just inside the row's edge; the row draws nothing of its own there.
        EXPECT_EQ(drawn.premultiplied(1, drawn.height / 2)[3] > 100, keyboard) << keyboard;
    }
}

// The speaker follows the tab's sound while the selection comes and goes, on the wall and on the
// selection's label alike.
TEST(TabRowLooks, TheSpeakerShowsPlayingOrMutedAsTheSelectionMoves) {
    Root root("a b", 1280, 820, {}, "a");
    TabPointer tab = root.window.tab("b");
    const std::string playing = symbols::iconName("speaker.wave.2"), muted = symbols::iconName("speaker.slash");
    // Spells the row's visible speakers as words, one per image. The row holds one for the wall
    // and one for the selection's label, so a sounding tab reads "playing playing ", trailing
    // space included; a single word would mean that the two disagree.
    auto speakers = [&] {
        std::string shown;
        for (auto* image : all<Gtk::Image>(*root.row("b"))) {
            const std::string name = image->get_icon_name().raw();
            // get_visible() reads the image's own flag and not its ancestors', so the copy on the
            // surface not currently showing can count too.
            if (image->get_visible() && (name == playing || name == muted))
                shown += name == playing ? "playing " : "muted ";
        }
        return shown;
    };
    struct Step {
        const char* selected;
        bool playing, muted;
        const char* speakers;
    };
    // The steps run on one row and each starts from the state the last one left, so their order
    // matters. They mute and unmute under both selections, change selection and muting in one go,
    // and end in silence, where no speaker may remain. A muted tab shows the muted sign even while
    // it plays.
    for (const Step& step : {Step{"a", true, false, "playing playing "}, Step{"a", true, true, "muted muted "},
                             Step{"b", true, true, "muted muted "}, Step{"b", true, false, "playing playing "},
                             Step{"a", true, true, "muted muted "}, Step{"a", false, false, ""}}) {
        SCOPED_TRACE(std::string(step.selected) + (step.playing ? " playing" : "") + (step.muted ? " muted" : ""));
        root.window.model->select(root.window.tab(step.selected));
        tab->isPlayingAudio.set(step.playing);
        tab->audioMuted.set(step.muted);
        // Polls rather than checking once, since the row may catch up with the model a little
        // later; on a timeout the words actually seen are printed.
        EXPECT_TRUE(runUntil([&] { return speakers() == step.speakers; })) << speakers();
    }
}

TEST(TabRowLooks, AFaviconsFallbackTakesTheInkOfItsSurface) {
    for (bool dark : {false, true}) {
        // Declared before the Root so that it is destroyed after it: the window is built and torn
        // down in one appearance.
        Dark appearance(dark);
        Root root("a b", 1280, 820, {}, "a");
        for (const char* name : {"a", "b"}) root.window.tab(name)->url.set("http://127.0.0.1/" + std::string(name));
        root.settle();
        // Finds the strongest contrast between the icon and the colour it should stand on. The
        // strongest counts because the soft edges of the strokes are always weaker than the ink
        // itself. A square with nothing but ground in it would give about 1 and fail the limit of
        // 3.
        auto inkOf = [&](const char* name, VeskColor::Token surface) {
            Rendered drawn = render(*root.row(name));
            auto ground = premultiplied(VeskColor{surface}.resolved(DesignSystem::shared().appearance()));
            double strongest = 0;
            // The icon's square: 16 columns from x = 9, and 16 rows about the middle of the row.
            for (int x = 9; x < 25; ++x) {
                for (int y = drawn.height / 2 - 8; y < drawn.height / 2 + 8; ++y) {
                    // The render may be see-through where the row paints nothing, so each pixel is
                    // first laid over the surface's resolved colour.
                    strongest = std::max(strongest, contrast(over(drawn.premultiplied(x, y), ground), ground));
                }
            }
            return strongest;
        };
        EXPECT_GT(inkOf("a", VeskColor::Token::label), 3) << "the globe on the label: " << dark;
        EXPECT_GT(inkOf("b", VeskColor::Token::wall), 3) << "the globe on the wall: " << dark;
    }
}

TEST(TabRowLooks, RowAndHeaderTextFollowTheTextSize) {
    Root root("a b", 1280, 820, {{"G", {"b"}}}, "a");
    auto size = [](const Gtk::Widget& widget) {
        // Pango keeps font sizes as whole numbers in units of 1/PANGO_SCALE, so the division gives
        // the size back with its fraction.
        return const_cast<Gtk::Widget&>(widget).get_pango_context()->get_font_description().get_size() / double(PANGO_SCALE);
    };
    struct Case {
        double factor, title, count;
    };
    // At 1.2 the plain products are 15.6 and 13.2, and the expected sizes are those at the nearest
    // half point, 15.5 and 13. The second pass goes back to 1.0 to show that rows already enlarged
    // shrink again.
    for (const auto& c : {Case{1.2, 15.5, 13}, Case{1.0, 13, 11}}) {
        Preferences::shared().set(DesignSystem::kTextScaleKey, c.factor);
        // The rows restyle on the main loop: wait for them, however loaded the machine.
        runUntil([&] {
            GroupHeaderView* header = root.header();
            // The header is looked up afresh on each poll and may be null for a while. Comparing
            // doubles for equality works because whole and half sizes are exact in binary.
            return root.row("a") && header && size(root.row("a")->title()) == c.title &&
                   size(header->count()) == c.count;
        });
        // The wait's own result is not used: if it runs out, these checks tell which size was
        // wrong and what it was.
        EXPECT_DOUBLE_EQ(size(root.row("a")->title()), c.title) << c.factor;
        GroupHeaderView* header = root.header();
        ASSERT_TRUE(header);
        EXPECT_DOUBLE_EQ(size(header->count()), c.count) << c.factor;
    }
    // The preferences are shared by the whole process, so the key is taken out again for the tests
    // that follow.
    Preferences::shared().remove(DesignSystem::kTextScaleKey);
}

TEST(TabRowLooks, TheLiftedCopiesStandOnTheirElevation) {
    for (bool dark : {false, true}) {
        Dark appearance(dark);
        Root root("a b c", 1280, 820, {{"G", {"c"}}}, "a");
        WallModel& wall = root.root->wall();
        WallView& view = root.root->wallView();
        struct Case {
            WallModel::Drag::Subject subject;
            const char* file;
        };
        // A loose tab and a whole group go through the same drag, one after the other in the same
        // window.
        for (const auto& c : {Case{WallModel::Drag::Subject::tab(root.window.id("b")), "lifted-row"},
                              Case{WallModel::Drag::Subject::group(root.window.groupID("G")), "lifted-group"}}) {
            wall.beginDrag(c.subject, {40, 260}, {0, 4});
            // The pointer goes down from 260 to 560, which matches the travel of 300 given beside
            // it.
            wall.updateDrag({40, 560}, {0, 300});
            root.settle();
            Gtk::Widget* lifted = view.floatingRow();
            ASSERT_TRUE(lifted) << c.file;
            Rect frame = frameOf(*lifted, view);
            Rendered drawn = render(view, screenshotPath(std::string(c.file) + (dark ? "-dark.png" : "-light.png")));
            // Its shadow falls on the wall just below it, not far below.
            int x = static_cast<int>(frame.x + frame.width / 2);
            // Both samples lie under the middle of the lifted copy, 3 and 60 points below its
            // edge. The nearer must be more opaque by over 8 of 255, so a mere rounding difference
            // does not pass for a shadow.
            auto below = drawn.premultiplied(x, static_cast<int>(frame.maxY() + 3));
            auto far = drawn.premultiplied(x, static_cast<int>(frame.maxY() + 60));
            EXPECT_GT(below[3], far[3] + 8) << c.file << " " << dark;
            // Ends this drag before the next subject is lifted, so that floatingRow() cannot
            // answer with the previous copy.
            wall.endDrag(false);
            root.settle();
        }
    }
}

// A menu as its model holds it: sections apart by "—", a submenu as its title and its items in brackets.
std::string outline(const Glib::RefPtr<Gio::MenuModel>& menu) {
    // Gives the label as the model stores it, so an underscore doubled for the menu stays doubled
    // here.
    auto label = [](const Glib::RefPtr<Gio::MenuModel>& model, int i) {
        auto value = model->get_item_attribute(i, Gio::MenuModel::Attribute::LABEL, Glib::VARIANT_TYPE_STRING);
        return std::string(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get());
    };
    std::string out;
    for (int section = 0; section < menu->get_n_items(); ++section) {
        // The dash is written before looking at the section, so an empty one still shows: two
        // dashes in a row mean a section without items.
        if (section > 0) out += " —";
        auto items = menu->get_item_link(section, Gio::MenuModel::Link::SECTION);
        for (int i = 0; items && i < items->get_n_items(); ++i) {
            // Two sections, one with Pin Tab and a submenu Group of A and B, the other with Close,
            // come out as "/Pin Tab /Group[A,B] — /Close". Only the very first item goes without a
            // leading space.
            out += (out.empty() ? "" : " ") + std::string("/") + label(items, i);
            if (auto sub = items->get_item_link(i, Gio::MenuModel::Link::SUBMENU)) {
                out += "[";
                for (int j = 0; j < sub->get_n_items(); ++j) out += (j ? "," : "") + label(sub, j);
                out += "]";
            }
        }
    }
    return out;
}

// The menu opened on a widget, as a user sees it.
Gtk::PopoverMenu* opened(Gtk::Widget& on, const Glib::RefPtr<Gio::MenuModel>& menu) {
    context_menu::popUp(on, menu, 10, 10);
    // Null when no popover is found under the widget, so callers check before using it.
    auto* shown = first<Gtk::PopoverMenu>(on);
    // Its separators come on an idle.
    if (shown) {
        // A fatal check is not possible here, as those work only in functions returning void.
        EXPECT_TRUE(testing::laidOutAndDrawn(*shown));
    }
    return shown;
}

TEST(RowMenu, ItemsFollowTheTabTheGroupAndThePickedTabs) {
    // Each word is a tab: P* is the pinned one and the dash a blank one. The underscore in
    // my_group is there to test how a group's name gets through menu labels.
    Root root("P* a b c d e f g h -", 1280, 820, {{"G", {"c"}}, {"my_group", {"d"}}}, "a");
    BrowserModel& browser = *root.window.model;
    WallModel& wall = root.root->wall();
    std::vector<std::string> compared;
    // Records the ids it is handed, so that the compare action further down can be checked.
    browser.compareHandler = [&](const std::vector<std::string>& ids) { compared = ids; };
    browser.moveToNewWindow = [](const TabPointer&) {};
    std::string G = root.window.groupID("G");
    // Turns spaced names into a set of ids; an empty string gives the empty set, which clears the
    // picks for that case.
    auto ids = [&](const std::string& names) {
        std::set<std::string> out;
        std::istringstream in(names);
        for (std::string name; in >> name;) out.insert(root.window.id(name));
        return out;
    };
    // The tail shared by the cases whose tab holds a page. The blank tab's menu is written out in
    // full, because it has nothing to reload, duplicate, move or copy.
    const std::string page =
        " — /Open in Split View — /Reload Tab /Duplicate Tab /Move Tab to New Window /Copy Link — /Close Tab "
        "/Close Other Tabs";
    struct Case {
        const char* name;
        const char* tab;
        std::optional<std::string> group;
        const char* picked;
        std::string menu;
    };
    // A group's underscore is doubled since a menu label takes a single one as a mnemonic mark. A
    // grouped tab is not offered its own group. Picks count only when the menu's tab is among
    // them: with a, b and e picked, a offers a group from 3 tabs, while e, asked with only a and b
    // picked, gets the single-tab items.
    const Case cases[] = {
        {"a pinned tab", "P", std::nullopt, "", "/Unpin Tab" + page},
        {"a loose tab", "a", std::nullopt, "", "/Pin Tab /Add to New Group /Add to Group[G,my__group]" + page},
        {"a grouped tab", "c", G, "", "/Pin Tab /Add to New Group /Add to Group[my__group] /Remove from Group" + page},
        {"a blank tab", "-", std::nullopt, "",
         "/Pin Tab /Add to New Group /Add to Group[G,my__group] — /Open in Split View — — /Close Tab /Close Other "
         "Tabs"},
        {"a picked tab", "a", std::nullopt, "a b e",
         "/Pin Tab /New Group from 3 Tabs /Add to Group[G,my__group] /Compare 3 tabs" + page},
        {"outside the picked tabs", "e", std::nullopt, "a b",
         "/Pin Tab /Add to New Group /Add to Group[G,my__group]" + page},
        {"seven to compare", "a", std::nullopt, "a b c d e f g",
         "/Pin Tab /New Group from 7 Tabs /Add to Group[G,my__group] /Compare up to 6 tabs" + page},
    };
    for (const auto& c : cases) {
        wall.multiSelection.set(ids(c.picked));
        // Only the model is built here, with no popover, which keeps the many cases quick.
        EXPECT_EQ(outline(wall_menus::tabRowMenu(root.window.tab(c.tab), wall, c.group)), c.menu) << c.name;
    }

    // Sound, and an agent's tab.
    wall.multiSelection.set({});
    // Muted without ever having played: the item to unmute is offered all the same.
    root.window.tab("b")->audioMuted.set(true);
    EXPECT_EQ(
        outline(wall_menus::tabRowMenu(root.window.tab("b"), wall, std::nullopt)),
        "/Pin Tab /Add to New Group /Add to Group[G,my__group] — /Open in Split View — /Reload Tab /Duplicate Tab "
        "/Move Tab to New Window /Copy Link /Unmute Tab — /Close Tab /Close Other Tabs");
    // This tab stays in the window from here on and appears as X in the layouts below.
    browser.reconcileAgentTabs({BackgroundAgentTab{.id = "agent-1", .owner = "Claude", .url = "https://x.example/", .title = "X"}});
    TabPointer agent = browser.tab("agent-1");
    ASSERT_TRUE(agent);
    EXPECT_EQ(outline(wall_menus::tabRowMenu(agent, wall, std::nullopt)),
              "/Pin Tab /Add to New Group /Add to Group[G,my__group] — — /Take Over /Copy Link — /Close Tab /Close "
              "Other Tabs");

    // As shown: a group's name verbatim, the compare item of seven tabs disabled.
    wall.multiSelection.set(ids("a b c d e f g"));
    Gtk::PopoverMenu* shown = opened(*root.row("a"), wall_menus::tabRowMenu(root.window.tab("a"), wall, std::nullopt));
    ASSERT_TRUE(shown);
    render(*shown, screenshotPath("row-menu.png"));
    // Without a path for the picture the dark pass is skipped, as it checks no colours. The
    // setting is process-wide, so it is put back to light straight after.
    if (!screenshotPath("row-menu-dark.png").empty()) {
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = true;
        ASSERT_TRUE(testing::laidOutAndDrawn(*shown));
        render(*shown, screenshotPath("row-menu-dark.png"));
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = false;
        ASSERT_TRUE(testing::laidOutAndDrawn(*shown));
    }
    // The doubled underscore of the model has become a single one on screen.
    EXPECT_TRUE(showsLabel(*shown, "my_group"));
    for (auto* label : all<Gtk::Label>(*shown)) {
        if (label->get_text() == "Compare up to 6 tabs") {
            // is_sensitive() takes the ancestors into account, so the label answers for the menu
            // item around it.
            EXPECT_FALSE(label->is_sensitive());
        }
        if (label->get_text() == "Close Tab") {
            EXPECT_TRUE(label->is_sensitive());
        }
    }
    shown->popdown();

    // The picked tabs join another group together; compare gets the comparable ones in display order.
    wall.multiSelection.set(ids("b a"));
    // The target is the group's id, a colon, then the tab ids parted by commas. The newcomers go
    // behind d, in the order a, b.
    root.root->activate_action("wall.add-to-group", Glib::Variant<Glib::ustring>::create(root.window.groupID("my_group") + ":" +
                                                                                       root.window.id("a") + "," + root.window.id("b")));
    // The layout reads pinned tabs, then loose ones, then each group with its tabs, parted by
    // bars.
    EXPECT_EQ(root.window.layout(), "P | X e f g h - | G: c | my_group: d a b");
    wall.multiSelection.set(ids("e f"));
    root.root->activate_action("wall.compare", Glib::Variant<Glib::ustring>::create(root.window.id("e") + "," + root.window.id("f")));
    EXPECT_EQ(compared, (std::vector<std::string>{root.window.id("e"), root.window.id("f")}));
    EXPECT_TRUE(wall.multiSelection.get().empty()) << "the compared rows are no longer picked";

    // A tab closed while its menu was open makes no group of the others.
    auto groups = browser.manualGroups.get().size();
    // An id that names no tab stands for the closed one; the number of groups must not change.
    root.root->activate_action("wall.new-group", Glib::Variant<Glib::ustring>::create("no-such-tab"));
    EXPECT_EQ(browser.manualGroups.get().size(), groups);

    // Close Other Tabs keeps the pinned tab and the agent's, and shows the tab it was asked on.
    root.root->activate_action("wall.close-others", Glib::Variant<Glib::ustring>::create(root.window.id("e")));
    // Both groups are gone along with their tabs. That is why the menu checked next offers neither
    // a group to join nor other tabs to close: only the pinned and the agent's tab are left beside
    // e.
    EXPECT_EQ(root.window.layout(), "P | X e");
    EXPECT_EQ(browser.active(), root.window.tab("e"));
    EXPECT_EQ(outline(wall_menus::tabRowMenu(root.window.tab("e"), wall, std::nullopt)),
              "/Pin Tab /Add to New Group — /Open in Split View — /Reload Tab /Duplicate Tab /Move Tab to New Window "
              "/Copy Link — /Close Tab")
        << "with no other tab to close";
}

TEST(RowMenu, OpenInSplitViewPairsATabWithTheSelectedOneOnlyOutsideSplits) {
    Root root("a b c d", 1280, 820, {}, "a");
    BrowserModel& browser = *root.window.model;
    WallModel& wall = root.root->wall();
    // Builds the menu anew on each call, so the answer reflects the selection and splits of that
    // moment.
    auto offers = [&](const std::string& name) {
        return outline(wall_menus::tabRowMenu(root.window.tab(name), wall, std::nullopt)).find("/Open in Split View") !=
               std::string::npos;
    };
    // The action group is used directly, so its action names go without the "wall." prefix needed
    // when activating through the root.
    auto actions = wall_menus::actions(wall);
    EXPECT_TRUE(offers("a")) << "the selected tab: a new tab beside it";
    ASSERT_TRUE(offers("c"));
    actions->activate_action("open-in-split", Glib::Variant<Glib::ustring>::create(root.window.id("c")));
    ASSERT_EQ(browser.splits.get().size(), 1u);
    // The tab that was selected comes first and the one asked on second, sharing the space
    // equally; the second then becomes the selected tab.
    EXPECT_EQ(browser.splits.get().front(), (TabSplit{root.window.id("a"), root.window.id("c"), 0.5}));
    EXPECT_EQ(root.window.selectedName(), "c");
    EXPECT_FALSE(offers("b")) << "the selected tab is in a split";
    EXPECT_FALSE(offers("a"));
    // With b selected, which is in no split, the refusal for a can only come from a itself being
    // in one; d, free like b, is offered again.
    browser.select(root.window.tab("b"));
    EXPECT_FALSE(offers("a")) << "a tab of a split";
    EXPECT_TRUE(offers("d"));
}

TEST(GroupMenu, ItemsAndTheColoursInPigmentOrder) {
    Root root("a b c", 1280, 820, {{"G", {"b", "c"}}}, "a");
    WallModel& wall = root.root->wall();
    // A copy: folding it below changes what the menu is built from, not the group in the model.
    ManualTabGroup group = root.window.model->manualGroups.get().front();
    const std::string colours = "[Ultramarine,Cerulean,Cobalt teal,Madder,Caput mortuum,Manganese violet,Payne\u2019s grey,Raw umber]";
    EXPECT_EQ(outline(wall_menus::groupMenu(group, wall)),
              "/Rename\u2026 /Colour" + colours + " /New Tab in Group /Collapse Group — /Ungroup /Close Group");
    // The handler and the fold change together before the second outline: the first brings in the
    // compare item, the second turns Collapse into Expand.
    root.window.model->compareHandler = [](const std::vector<std::string>&) {};
    group.collapsed = true;
    EXPECT_EQ(outline(wall_menus::groupMenu(group, wall)),
              "/Rename\u2026 /Colour" + colours + " /New Tab in Group /Expand Group /Compare tabs in group — /Ungroup /Close Group");

    // Each colour carries its swatch, the same image each time it is asked for.
    auto icons = [&] {
        auto menu = wall_menus::groupMenu(group, wall);
        // The colours are the submenu of the second item in the first section; moving the Colour
        // item means changing these indexes, here and where the submenu is opened below.
        auto sub = menu->get_item_link(0, Gio::MenuModel::Link::SECTION)->get_item_link(1, Gio::MenuModel::Link::SUBMENU);
        std::vector<GVariant*> found;
        for (int i = 0; i < sub->get_n_items(); ++i) {
            // Yields null for an item without an icon, which the loop below checks for before
            // comparing.
            found.push_back(g_menu_model_get_item_attribute_value(sub->gobj(), i, G_MENU_ATTRIBUTE_ICON, nullptr));
        }
        return found;
    };
    // The menu is built twice and the icons are compared by value, so separately made but equal
    // images pass.
    auto once = icons(), twice = icons();
    ASSERT_EQ(once.size(), 8u);
    for (std::size_t i = 0; i < once.size(); ++i) {
        ASSERT_TRUE(once[i]) << i;
        EXPECT_TRUE(g_variant_equal(once[i], twice[i])) << i;
        if (i) {
            EXPECT_FALSE(g_variant_equal(once[i], once[i - 1])) << i;
        }
        g_variant_unref(once[i]);
        g_variant_unref(twice[i]);
    }

    auto colourMenu = wall_menus::groupMenu(group, wall)->get_item_link(0, Gio::MenuModel::Link::SECTION)->get_item_link(
        1, Gio::MenuModel::Link::SUBMENU);
    // Opens the colour submenu on its own, on an ordinary row. The swatches are added through the
    // callback, since the menu model alone does not put them in the popover.
    Gtk::PopoverMenu& swatches = context_menu::popUp(*root.row("a"), colourMenu, 10, 10,
                                                    [&](Gtk::PopoverMenu& popover) { wall_menus::addSwatches(popover, group); });
    ASSERT_TRUE(testing::laidOutAndDrawn(swatches));
    render(swatches, screenshotPath("group-colours.png"));
    // Shown as its swatch beside its name, in pigment order; choosing one colours the group.
    auto items = all<Gtk::Button>(swatches);
    std::vector<std::string> shownNames;
    for (auto* button : items) {
        auto* swatch = first<Gtk::Image>(*button);
        // A name is listed only if its button has a mapped image 12 wide, so the comparison below
        // proves the swatches as well as the names and their order.
        if (swatch && swatch->get_mapped() && swatch->get_width() == 12) shownNames.push_back(labelTexts(*button).front());
    }
    EXPECT_EQ(shownNames, (std::vector<std::string>{"Ultramarine", "Cerulean", "Cobalt teal", "Madder", "Caput mortuum",
                                                    "Manganese violet", "Payne\u2019s grey", "Raw umber"}));
    ASSERT_EQ(items.size(), 8u);
    // Counting from 0, the fourth button is Madder.
    items[3]->activate();
    EXPECT_TRUE(runUntil([&] { return root.window.model->manualGroups.get().front().color == SealPigment::madder; }));
    EXPECT_TRUE(runUntil([&] { return !swatches.get_visible(); })) << "the menu closes";

    // "New Tab in Group" makes the new tab the group's last.
    root.root->activate_action("wall.new-tab-in-group", Glib::Variant<Glib::ustring>::create(group.id + ":2"));
    EXPECT_EQ(root.window.layout(), " | a | G: b c -");
}

bool described(Gtk::Widget& widget, GtkAccessibleProperty property, const std::string& value) {
    // GTK returns null when the property matches, otherwise the actual value as a string the
    // caller must free; g_free accepts null. The value travels as a variadic argument, so this
    // suits string properties only.
    char* differs = gtk_test_accessible_check_property(GTK_ACCESSIBLE(widget.gobj()), property, value.c_str());
    g_free(differs);
    return differs == nullptr;
}

TEST(GroupHeader, FoldsWithItsChevronTurningAndReadsAsAGroup) {
    Root root("a b c d e f g", 1280, 820, {{"Five", {"b", "c", "d", "e", "f"}}, {"One", {"g"}}}, "a");
    std::string five = root.window.groupID("Five");
    // Searches the built rows again on every call, so a header replaced after a change is not used
    // stale. It matches on the start of the tooltip, which opens with the group's name, and
    // returns null if there is none.
    auto header = [&](const std::string& name) -> GroupHeaderView* {
        for (auto* widget : root.list().builtRows()) {
            auto* found = dynamic_cast<GroupHeaderView*>(widget);
            if (found && found->get_tooltip_text().find(name) == 0) return found;
        }
        return nullptr;
    };
    ASSERT_TRUE(header("Five") && header("One"));
    struct Case {
        const char* group;
        std::string help, label;
    };
    // The two groups cover the plural and the singular, in the tooltip as in the accessible label.
    for (const auto& c : {Case{"Five", "Five \u00b7 5 tabs", "Five, tab group, 5 tabs"}, Case{"One", "One \u00b7 1 tab", "One, tab group, 1 tab"}}) {
        EXPECT_EQ(std::string(header(c.group)->get_tooltip_text()), c.help);
        EXPECT_TRUE(described(*header(c.group), GTK_ACCESSIBLE_PROPERTY_LABEL, c.label)) << c.group;
    }

    struct Fold {
        bool collapsed;
        int glimpse;
        double chevron;
        const char* value;
    };
    // The group starts open, so the first toggle folds it and the second opens it. Folded, it
    // glimpses 3 of its 5 tabs with the chevron at 0; open, it glimpses none with the chevron at
    // 1.
    for (const auto& fold : {Fold{true, 3, 0, "Collapsed"}, Fold{false, 0, 1, "Expanded"}}) {
        root.window.model->toggleGroupCollapsed(five);
        // The chevron turns with the spring: seen on its way, then at rest.
        EXPECT_TRUE(runUntil([&] {
            double level = header("Five")->chevron().level();
            // Catching a level between the ends shows that the chevron turned; a jump straight to
            // the end would never satisfy this wait.
            return level > 0.05 && level < 0.95;
        })) << fold.value;
        // An exact comparison, so the spring has to come to rest on its end value and not just
        // near it.
        EXPECT_TRUE(runUntil([&] { return header("Five")->chevron().level() == fold.chevron; })) << fold.value;
        GroupHeaderView& shown = *header("Five");
        EXPECT_EQ(shown.count().get_text(), "5");
        EXPECT_EQ(shown.glimpseCount(), fold.glimpse) << fold.value;
        EXPECT_TRUE(described(shown, GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, fold.value));
    }

    // The glimpse follows its tabs' icons and addresses.
    root.window.model->toggleGroupCollapsed(five);
    // The chevron must be at rest before the first picture: the two are compared byte by byte, and
    // a turning chevron would make them differ by itself.
    ASSERT_TRUE(runUntil([&] { return header("Five")->glimpseCount() == 3 && header("Five")->chevron().level() == 0; }));
    root.settle();
    Rendered before = render(*header("Five"));
    // b is the group's first tab, so a new address there has to show in the glimpse.
    root.window.tab("b")->url.set("https://zebra.example/");
    root.settle();
    Rendered after = render(*header("Five"));
    EXPECT_NE(before.bytes, after.bytes);
}

TEST(GroupHeader, TheSelectedNameInTheRenameFieldReadsInLightAndDark) {
    struct Case {
        bool dark;
        const char* file;
    };
    for (const auto& c : {Case{false, "rename-light.png"}, Case{true, "rename-dark.png"}}) {
        Dark dark(c.dark);
        Root root("a b", 1280, 820, {{"New group", {"b"}}}, "a");
        root.root->wall().renamingGroupID.set(root.window.groupID("New group"));
        GroupHeaderView* header = nullptr;
        // The lambda also sets header, which the lines below use; the test for null comes first,
        // so the field is not touched before there is a header.
        ASSERT_TRUE(runUntil([&] { return (header = root.header()) && typing(root, header->field()); })) << c.file;
        int start = 0, end = 0;
        // "New group" has nine characters, so the bounds 0 and 9 cover the whole name.
        ASSERT_TRUE(header->field().get_selection_bounds(start, end) && start == 0 && end == 9) << "the old name is selected";
        root.settle();
        Rendered drawn = render(*header, screenshotPath(c.file));
        Rect field = frameOf(header->field(), *header);
        // Over the selected text: the commonest colour is the selection, the one farthest from it the ink.
        std::map<std::array<int, 4>, int> counts;
        // Samples 44 columns near the field's left, where the name starts, and leaves out a few
        // points at the edges so that the border and corners do not enter the count.
        for (int x = static_cast<int>(field.x) + 6; x < static_cast<int>(field.x) + 50; ++x) {
            for (int y = static_cast<int>(field.y) + 4; y < static_cast<int>(field.maxY()) - 4; ++y) ++counts[drawn.premultiplied(x, y)];
        }
        auto selection = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
        double strongest = 0;
        // The softened edges of the letters lie between ink and selection in contrast, so the
        // maximum picks the ink itself.
        for (const auto& [pixel, count] : counts) strongest = std::max(strongest, contrast(pixel, selection));
        // 7 is the WCAG ratio for enhanced contrast of normal text, stricter than the 3 asked of
        // the icons.
        EXPECT_GE(strongest, 7) << c.file;
    }
}

}  // namespace
}  // namespace vesk::testing
