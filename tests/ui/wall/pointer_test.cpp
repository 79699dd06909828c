// Tab rows under the real pointer (xdotool): presses select, 3 points of travel stay a click and 4
// start a drag, the middle button closes in place and the gap closes after the pointer leaves,
// button 3 and the menu keys open the menus of rows, band and rail tabs and pins, the painting's label shows while the
// pointer is on the plate, a double click below the rows opens a tab, links, files and text dragged from another window
// onto the launcher reach the composer, the plate moves the window, the overlay wall over a rail closes when the
// pointer leaves it, and the wall's and the panel's seams follow the pointer, storing their widths when it lets go, and
// a double click sets a seam's default width back.

#include <cstdlib>
#include <functional>

#include <gdkmm/contentprovider.h>
#include <gdkmm/toplevel.h>
#include <gtest/gtest.h>
#include <gtkmm/dragsource.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>
#include <gtkmm/windowhandle.h>

#include "core/gallery/gallery_model.h"
#include "core/gallery/painting_images.h"
#include "core/onboardingscreen/onboarding_model.h"
#include "support/gtk_warnings.h"
#include "support/local_server.h"
#include "support/rendering.h"
#include "support/widget_tree.h"
#include "support/window_manager.h"
#include "support/xdotool.h"
#include "ui/band/band_view.h"
#include "ui/rail/rail_view.h"
#include "ui/wall/pin_tile.h"
#include "wall_fixture.h"

namespace vesk::testing {
namespace {

// A root whose rows the real pointer reaches.
struct PointerRoot : Root {
    // Waits for the row of "a", so a list of tabs given here has to contain one by that name.
    // Below railBelow the wall is a rail without such rows, and the wait is skipped.
    PointerRoot(const std::string& tabs, const std::string& selected, GalleryModel* gallery = nullptr, int width = 1280)
        : Root(tabs, width, 820, {}, selected, BrowsingMode::normal, gallery) {
        if (width >= WindowLayout::railBelow) {
            EXPECT_TRUE(runUntil([&] { return row("a"); }));
        }
        settle();
    }
    // Pointer to a point of a row, in window coordinates.
    std::string at(const std::string& name, double dx = 0) {
        // The row must already exist, as it is used unchecked. The point is a third of the way
        // across and halfway down, and what comes back is an xdotool action to be joined with
        // others such as " click 1".
        auto* found = row(name);
        return to(*found, found->get_width() / 3.0 + dx, found->get_height() / 2.0);
    }
    // Pointer to a point of any widget in the window.
    std::string to(Gtk::Widget& widget, double wx, double wy) { return pointerTo(*this, widget, wx, wy); }
    // Runs the actions and waits until the window has handled their events, then for `settle` ms more.
    void xdotool(const std::string& actions, int settle = 0) {
        xdotoolOn(*this, actions);
        if (settle > 0) spin(settle);
    }
    // Writes the wall's items as one line: a tab by its name, "_" for a gap, "+" for the new-tab
    // row and "|" for any other kind. It hides the list() of Root, which gives the list view.
    std::string list() {
        std::string out;
        for (const auto& item : models->wall.items.get()) {
            out += out.empty() ? "" : " ";
            if (item.kind == WallItem::Kind::gap) out += "_";
            else if (item.kind == WallItem::Kind::tab) out += nameOf(window.model->tab(item.id));
            else if (item.kind == WallItem::Kind::newTab) out += "+";
            else out += "|";
        }
        return out;
    }
};

// A gallery of its own, for the plate above the launcher.
struct Gallery {
    // The order matters: the preferences are built on the folder and the model on the preferences,
    // and they are taken down the other way round.
    TempFolder folder;
    Preferences preferences{folder / "gallery.json"};
    GalleryModel model{preferences};
};

TEST(WallPointer, PressesSelectAndFourPointsDrag) {
    PointerRoot root("a b c", "a");
    int drags = 0;
    // Adds one for each change that leaves a drag in place, so it says whether a drag ever began,
    // not how many there were. A drag that came and went within one click would still show.
    auto counting = root.models->wall.drag.observe([&] { drags += root.models->wall.drag.get().has_value(); });

    // The button stays down, so the selection seen next cannot come from the release.
    root.xdotool(root.at("b") + " mousedown 1");
    EXPECT_TRUE(runUntil([&] { return root.window.selectedName() == "b"; })) << "the press itself selects";
    root.xdotool("mouseup 1");

    root.xdotool(root.at("c") + " mousedown 1 mousemove_relative 0 3 mouseup 1");
    EXPECT_TRUE(runUntil([&] { return root.window.selectedName() == "c"; }));
    EXPECT_EQ(drags, 0) << "3 points of travel stay a click";

    // Two moves of 2 add up to 4: what counts is the distance from the press, not the size of a
    // single move.
    root.xdotool(root.at("c") + " mousedown 1 mousemove_relative 0 2 mousemove_relative 0 2");
    EXPECT_TRUE(runUntil([&] { return drags > 0; })) << "4 points start a drag";
    // Escape comes before the release, or letting go would drop the row.
    root.xdotool("key Escape mouseup 1");
    EXPECT_FALSE(root.models->wall.drag.get()) << "Escape cancels";
    EXPECT_EQ(root.window.layout(), " | a b c");
    counting.disconnect();
}

TEST(WallPointer, CtrlAndShiftClicksPick) {
    PointerRoot root("a b c d", "a");
    // The modifier goes down and up within one call, so it is not still held for the next action.
    root.xdotool(root.at("c") + " keydown ctrl click 1 keyup ctrl");
    // The two are the selected a and the clicked c: the selection counts as picked once picking
    // starts.
    EXPECT_TRUE(runUntil([&] { return root.models->wall.multiSelection.get().size() == 2; }));
    EXPECT_EQ(root.window.selectedName(), "a") << "picking leaves the selection";
    root.xdotool(root.at("d") + " keydown shift click 1 keyup shift");
    EXPECT_TRUE(runUntil([&] { return root.models->wall.multiSelection.get().size() == 4; })) << "a to d";
    // b was never clicked; it is picked because it lies within the range.
    EXPECT_TRUE(root.row("b")->has_css_class("picked"));
}

TEST(WallPointer, TheHoverWashFadesInAndOut) {
    PointerRoot root("a b", "a");
    root.xdotool(root.at("b"));
    EXPECT_TRUE(runUntil([&] { return root.row("b")->hoverLevel() == 1; }));
    // %1 is xdotool's own mark for the window it was given. The point 900, 400 lies over the page,
    // well away from the wall.
    root.xdotool("mousemove --window %1 900 400");
    EXPECT_TRUE(runUntil([&] { return root.row("b")->hoverLevel() == 0; }));
}

TEST(WallPointer, RowsAndHeadersDoNotLightUpUnderAPointerTheWallScrolls) {
    PointerRoot root("a b c", "a");
    root.window.model->createGroup(std::string("G"), std::nullopt, {root.window.id("c")});
    // Ends any renaming that came with the new group, so the header is an ordinary one that can be
    // pointed at.
    root.models->wall.renamingGroupID.set(std::nullopt);
    GroupHeaderView* header = nullptr;
    ASSERT_TRUE(runUntil([&] { return (header = root.header()) != nullptr; }));
    auto outside = "mousemove --window %1 900 400";
    // The pointer arrives while the wall has just scrolled (its events are read after the scroll), or not.
    auto arrive = [&](const std::string& to, bool scrolled) {
        // This sends the move without first waiting for the window to read it, as the root's own
        // xdotool would. The scroll can so be noted before the pointer's events are handled.
        xdotoolOnWindowNamed(root.title, to);
        if (scrolled) root.models->wall.noteScroll();
        EXPECT_TRUE(inputHandled());
    };
    // A row lights up on the frame after the pointer arrives; one under a scroll never does.
    auto lit = [&](auto&& hovered, bool scrolled) {
        // After a scroll the answer is read once, when the input has been handled; without one it
        // is waited for.
        return scrolled ? !hovered() : runUntil([&] { return hovered(); });
    };
    for (bool scrolled : {true, false}) {
        root.xdotool(outside);
        arrive(root.at("b"), scrolled);
        EXPECT_TRUE(lit([&] { return root.row("b")->hovered(); }, scrolled)) << scrolled;
        arrive(root.to(*header, 40, 14), scrolled);
        EXPECT_TRUE(lit([&] { return header->hovered(); }, scrolled)) << scrolled;
        // The pause after a scroll has to run out, or the next arrival would fall into it and stay
        // dark for the wrong reason.
        EXPECT_TRUE(runUntil([&] { return !root.models->wall.hoverSuppressed(); })) << "past the pause";
    }
    root.xdotool(outside);
    // The last round was the one without a scroll, so the header was lit until now and there is
    // something to clear.
    EXPECT_FALSE(header->hovered()) << "leaving always clears it";
}

TEST(WallPointer, KeysFoldAndRenameAGroup) {
    PointerRoot root("a b c", "a");
    std::string id = *root.window.model->createGroup(std::string("G"), std::nullopt, {root.window.id("c")});
    root.models->wall.renamingGroupID.set(std::nullopt);
    // Looked up afresh on each use, so no pointer to a header is kept through folding, renaming
    // and recolouring.
    auto header = [&] { return root.header(); };
    auto name = [&] { return root.window.model->manualGroups.get().front().name; };
    // The lambda returns nothing because ASSERT_TRUE needs that of the function it stands in.
    auto focusHeader = [&] {
        ASSERT_TRUE(runUntil([&] { return header() && header()->get_focusable(); }));
        header()->grab_focus();
    };
    focusHeader();
    root.xdotool("key space");
    EXPECT_TRUE(root.window.model->manualGroups.get().front().collapsed) << "Space folds";

    struct Case {
        const char* typed;
        const char* ending;
        const char* name;
    };
    // The cases build on one another. "Reading" with Return replaces the G, "Other" with Escape
    // leaves Reading, and three spaces with Return leave it too, since a blank name is not taken.
    // That the first gives "Reading" and not "GReading" also shows that typing replaces the old
    // name.
    for (const auto& c : {Case{"Reading", "Return", "Reading"}, Case{"Other", "Escape", "Reading"}, Case{"   ", "Return", "Reading"}}) {
        focusHeader();
        root.xdotool("key Return");
        // The field must have the focus before the first letter is sent, or the keys would go to
        // whatever holds it.
        ASSERT_TRUE(runUntil([&] { return header()->renaming() && typing(root, header()->field()); })) << c.typed;
        root.xdotool(std::string("type --delay 20 '") + c.typed + "'");
        root.xdotool(std::string("key ") + c.ending);
        EXPECT_TRUE(runUntil([&] { return !root.models->wall.renamingGroupID.get(); })) << c.typed;
        EXPECT_EQ(name(), c.name) << c.typed << " then " << c.ending;
    }

    // "Rename…" (the menu's first item) opens the field, which keeps the focus once the menu has gone,
    // also while frames run back to back (an activity ring's tick callback).
    guint tick = root.host.add_tick_callback([](const Glib::RefPtr<Gdk::FrameClock>&) { return true; });
    // Opens the menu on the header and gives it 300 ms to take the keys; the Return that follows
    // then picks its first item.
    root.xdotool(root.to(*header(), 60, 14) + " click 3", 300);
    // The longer pause lets the menu close completely, as a late return of the focus to the header
    // would end the editing that is checked next.
    root.xdotool("key Return", 500);
    EXPECT_TRUE(header()->renaming());
    EXPECT_TRUE(runUntil([&] { return typing(root, header()->field()); }));
    // The callback returns true and so would go on asking for frames until it is removed.
    root.host.remove_tick_callback(tick);
    root.xdotool("key Escape");

    // The colours by keys: into the submenu, down to a colour, Return; closing the menu leaves nothing broken.
    SealPigment colour = root.window.model->manualGroups.get().front().color;
    root.xdotool(root.to(*header(), 60, 14) + " click 3", 300);
    root.xdotool("key Down key Return", 300);
    // It doesn't matter which colour is reached, only that it is not the one the group had.
    root.xdotool("key Down key Down key Return", 500);
    EXPECT_TRUE(runUntil([&] { return root.window.model->manualGroups.get().front().color != colour; }));

    // Clicking elsewhere while editing commits.
    root.models->wall.renamingGroupID.set(id);
    ASSERT_TRUE(runUntil([&] { return typing(root, header()->field()); }));
    root.xdotool("type --delay 20 'Later'");
    // No click is sent: moving the focus to a row is what ends the editing, and the name must be
    // kept as with Return.
    root.row("a")->grab_focus();
    EXPECT_TRUE(runUntil([&] { return name() == "Later"; }));
}

TEST(WallPointer, AClickFoldsAGroupAndADoubleClickOnItsNameRenamesIt) {
    PointerRoot root("a b c", "a");
    std::string id = *root.window.model->createGroup(std::string("G"), std::nullopt, {root.window.id("c")});
    root.models->wall.renamingGroupID.set(std::nullopt);
    GroupHeaderView* header = nullptr;
    ASSERT_TRUE(runUntil([&] { return (header = root.header()) != nullptr; }));
    auto collapsed = [&] { return root.window.model->manualGroups.get().front().collapsed; };

    // 10 points in is beside the name and 60 is on it; the two places answer a click differently.
    root.xdotool(root.to(*header, 10, 14) + " click 1");
    EXPECT_TRUE(collapsed()) << "beside the name, at once";
    // The pointer has not moved, so this second click lands on the same spot and unfolds the group
    // again.
    root.xdotool("click 1");
    EXPECT_FALSE(collapsed());

    root.xdotool(root.to(*header, 60, 14) + " click 1");
    // Read straight after the click, before the time for a second one has run out; the next line
    // waits for the fold.
    EXPECT_FALSE(collapsed()) << "on the name it waits for a second click";
    EXPECT_TRUE(runUntil(collapsed, 1500));
    // Unfolds the group again so that the double click starts from an open one.
    root.window.model->toggleGroupCollapsed(id);

    // The clicks are 60 ms apart, well within a double click. The 700 ms afterwards would let a
    // fold still waiting from the first click show itself.
    root.xdotool(root.to(*header, 60, 14) + " click --repeat 2 --delay 60 1", 700);
    EXPECT_TRUE(header->renaming());
    EXPECT_FALSE(collapsed()) << "renaming folds nothing";
}

TEST(WallPointer, MiddleClickClosesInPlaceUntilThePointerLeaves) {
    PointerRoot root("a b c d", "a");
    root.xdotool(root.at("b") + " click 2");
    // Closing b leaves "_" in its place, so c and d stay where they were under the pointer. The
    // next close adds a second gap rather than moving d up.
    EXPECT_TRUE(runUntil([&] { return root.list() == "+ a _ c d |"; })) << root.list();
    root.xdotool(root.at("c") + " click 2");
    EXPECT_TRUE(runUntil([&] { return root.list() == "+ a _ _ d |"; })) << root.list();
    root.xdotool("mousemove --window %1 900 400");
    // Half of the 0.4 s wait, so the gaps must still be there when the list is read.
    spin(200);
    EXPECT_EQ(root.list(), "+ a _ _ d |") << "the gaps wait 0.4 s";
    EXPECT_TRUE(runUntil([&] { return root.list() == "+ a d |"; }, 2000)) << root.list();
}

TEST(WallPointer, SecondaryClickAndMenuKeysOpenTheRowMenu) {
    PointerRoot root("a b", "a");
    root.xdotool(root.at("b") + " click 3");
    // The row's open menu; a closed one stays hidden until the next opens, so the row holds one at most.
    auto popover = [&]() -> Gtk::Popover* {
        auto menus = all<Gtk::Popover>(*root.row("b"));
        EXPECT_LE(menus.size(), 1u);
        // Gives null both when no menu was ever made and when it is closed, so the waits below can
        // use it for opening and closing alike.
        return menus.empty() || !menus.front()->get_visible() ? nullptr : menus.front();
    };
    ASSERT_TRUE(runUntil([&] { return popover(); }));
    // Escape has to reach the menu, so the test waits until the menu has the keyboard before
    // sending it.
    ASSERT_TRUE(hasTheKeys(*popover()));
    root.xdotool("key Escape");
    // The keys open the same menu on a focused row.
    for (const char* keys : {"shift+F10", "Menu"}) {
        // The menu of the round before has to be gone, or it would be taken for the one these keys
        // open.
        ASSERT_TRUE(runUntil([&] { return !popover(); })) << keys;
        // The keys act on whatever has the focus, so the row takes it anew in each round.
        root.row("b")->grab_focus();
        root.xdotool(std::string("key ") + keys);
        ASSERT_TRUE(runUntil([&] { return popover(); })) << keys;
        ASSERT_TRUE(hasTheKeys(*popover())) << keys;
        root.xdotool("key Escape");
    }
}

// The keys open the menu of a focused tab or pin wherever the layout shows it.
TEST(WallPointer, MenuKeysOpenTheMenuOfAFocusedTabOrPinInEveryLayout) {
    // Picks the nth band item with a given class, or null while there are not that many yet.
    auto bandItem = [](Root& r, const char* cssClass, std::size_t nth) -> Gtk::Widget* {
        std::vector<Gtk::Widget*> found;
        for (auto* item : r.root->bandView().rowItems())
            if (item->has_css_class(cssClass)) found.push_back(item);
        return nth < found.size() ? found[nth] : nullptr;
    };
    struct Case {
        const char* name;
        int width;
        bool band;
        std::function<Gtk::Widget*(Root&)> find;
    };
    const std::vector<Case> cases{
        {"plate pin", 1280, false, [](Root& r) -> Gtk::Widget* {
             auto pins = r.root->wallView().pinTiles();
             return pins.empty() ? nullptr : pins.front();
         }},
        {"rail pin", 900, false, [](Root& r) -> Gtk::Widget* {
             auto tiles = r.root->railView().columnTiles();
             // The tabs are P, a and b, so the full column has three tiles: the pin first and b
             // last. Until all three are there the answer is null, which keeps the index in range.
             return tiles.size() == 3 ? tiles[0] : nullptr;
         }},
        {"rail tab", 900, false, [](Root& r) -> Gtk::Widget* {
             auto tiles = r.root->railView().columnTiles();
             return tiles.size() == 3 ? tiles[2] : nullptr;
         }},
        {"band pin", 1280, true, [&](Root& r) { return bandItem(r, "vesk-band-pin", 0); }},
        {"band tab", 1280, true, [](Root& r) -> Gtk::Widget* { return r.root->bandView().tabView(r.window.id("b")); }},
    };
    auto shownMenu = [](Gtk::Widget& widget) -> Gtk::Popover* {
        // A closed menu can stay attached to its widget, so being there is not enough; it must be
        // visible.
        for (auto* menu : all<Gtk::Popover>(widget))
            if (menu->get_visible()) return menu;
        return nullptr;
    };
    for (const auto& c : cases) {
        // A new root for each case, so no layout, focus or menu carries over from the one before.
        Root root("P* a b", c.width, 700, {}, "a");
        if (c.band) {
            root.window.model->tabLayout.set(TabLayout::horizontal);
            // The switch to the band takes a layout pass, and its items cannot be looked for
            // before that.
            ASSERT_TRUE(root.laidOut([](const WindowLayout& layout) { return layout.wall == WindowLayout::Wall::band; }));
        }
        for (const char* keys : {"shift+F10", "Menu"}) {
            Gtk::Widget* target = nullptr;
            // The target is found again for each key, and it must be mapped because an unmapped
            // widget could not show a menu or hold the focus.
            ASSERT_TRUE(runUntil([&] { return (target = c.find(root)) && target->get_mapped(); })) << c.name;
            target->grab_focus();
            ASSERT_TRUE(runUntil([&] { return target->has_focus(); })) << c.name;
            xdotoolOn(root, std::string("key ") + keys);
            ASSERT_TRUE(runUntil([&] { return shownMenu(*target); })) << c.name << ", " << keys;
            ASSERT_TRUE(hasTheKeys(*shownMenu(*target))) << c.name << ", " << keys;
            xdotoolOn(root, "key Escape");
            EXPECT_TRUE(runUntil([&] { return !shownMenu(*target); })) << c.name << ", " << keys;
        }
    }
}

// Whether a shown help tag of the window reads `text`.
bool helpTagReads(Gtk::Widget& widget, const std::string& text, bool inTag = false) {
    // Once the walk has passed a tooltip window, everything below it counts as inside the tag.
    // Without this a row's own title "b" would match. GTK keeps that class private, so it is known
    // by its type name.
    inTag = inTag || G_OBJECT_TYPE_NAME(widget.gobj()) == std::string("GtkTooltipWindow");
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget); label && inTag && widget.is_visible() && label->get_text().raw() == text) return true;
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
        if (helpTagReads(*child, text, inTag)) return true;
    }
    return false;
}

// Points at a row until its help tag reads `text`: on a loaded machine the first move can reach a
// window that is not placed yet, and the toolkit waits for the pointer's next move.
bool hoverUntilHelpTag(PointerRoot& root, const std::string& at, const std::string& text) {
    // Up to three tries of 5 seconds each. Each first takes the pointer off the wall, so coming
    // back is a real move that can start the tag's delay again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        root.xdotool("mousemove --window %1 900 400");
        root.xdotool(at);
        if (runUntil([&] { return helpTagReads(root.host, text); }, 5000)) return true;
    }
    return false;
}

TEST(WallPointer, ARowsHelpTagReadsItsLatestTitle) {
    PointerRoot root("a b", "a");
    // The row stays in its place throughout, so this position can be worked out once and used for
    // both visits.
    std::string onB = root.at("b"), away = "mousemove --window %1 900 400";
    root.xdotool(onB);
    EXPECT_TRUE(runUntil([&] { return helpTagReads(root.host, "b"); }, 10000));
    root.xdotool(away);
    // Changed while the pointer is away, so the second visit has to build its tag from the new
    // title and not show the one from before.
    root.window.tab("b")->title.set("b, renamed");
    root.xdotool(onB);
    EXPECT_TRUE(runUntil([&] { return helpTagReads(root.host, "b, renamed"); }, 10000));
    root.xdotool(away);
}

TEST(WallPointer, ARowsHelpTagStaysAwayAfterADragAndOffItsOpenMenu) {
    PointerRoot root("a b c", "a");
    std::string away = "mousemove --window %1 900 400";
    ASSERT_TRUE(hoverUntilHelpTag(root, root.at("b"), "b"));
    // The first move of 4 points is just enough to lift the row, and the two of 20 carry it on.
    root.xdotool("mousedown 1 mousemove_relative 0 4 mousemove_relative 0 20 mousemove_relative 0 20");
    ASSERT_TRUE(runUntil([&] { return root.models->wall.drag.get().has_value(); }));
    EXPECT_TRUE(runUntil([&] { return !helpTagReads(root.host, "b"); })) << "it goes as the row is lifted";
    // A true result would be the failure here, so when all is well the wait runs its full 1.5
    // seconds, watching for a tag that comes back.
    EXPECT_FALSE(runUntil([&] { return helpTagReads(root.host, "b"); }, 1500)) << "and stays away while it moves";
    root.xdotool("mouseup 1");
    ASSERT_TRUE(runUntil([&] { return !root.models->wall.drag.get(); }));
    // The position is worked out again, since the drag may have left the row elsewhere.
    EXPECT_TRUE(hoverUntilHelpTag(root, root.at("b"), "b")) << "back on the row where it landed";

    root.xdotool(away);
    root.xdotool(root.at("b") + " click 3");
    ASSERT_TRUE(runUntil([&] { return root.row("b")->menuShows(); }));
    // From the point of the click, 30 right and 24 down is over the open menu, which belongs to
    // the row, so the row's own tag could wrongly appear there.
    root.xdotool("mousemove_relative 30 24");
    EXPECT_FALSE(runUntil([&] { return helpTagReads(root.host, "b"); }, 1500)) << "none over the row's menu";
    root.xdotool("key Escape");
    ASSERT_TRUE(runUntil([&] { return !root.row("b")->menuShows(); }));
    root.xdotool(away);
}

// Whether each run of the label is set in italic, in order; a style that goes on past a line's end
// counts once.
std::vector<bool> laidOutStyles(Gtk::Label& label) {
    // Walks the laid-out runs and notes the style each time it changes: italic, italic, upright
    // gives {true, false}.
    std::vector<bool> italic;
    PangoLayoutIter* iter = pango_layout_get_iter(label.get_layout()->gobj());
    do {
        PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
        // Pango gives a null run at the end of each line. In a do-while, continue goes on to the
        // condition, so the iterator still moves forward.
        if (!run) continue;  // a line's end
        // The description is a new one that the caller owns, so it is freed before the next run.
        PangoFontDescription* font = pango_font_describe(run->item->analysis.font);
        bool slanted = pango_font_description_get_style(font) != PANGO_STYLE_NORMAL;
        pango_font_description_free(font);
        if (italic.empty() || italic.back() != slanted) italic.push_back(slanted);
    } while (pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
    return italic;
}

TEST(WallPointer, ThePaintingLabelShowsWhileThePointerIsOnThePlateOrOnTheLabel) {
    Gallery gallery;
    PointerRoot root("a b", "a", &gallery.model);
    WallView& wall = root.root->wallView();
    Rect plate = *root.root->layout()->plate;
    root.xdotool(root.to(wall, plate.x + 30, plate.y + 20));
    EXPECT_FALSE(wall.labelShown()) << "the window controls are not the painting";
    root.xdotool(root.to(wall, plate.x + plate.width / 2, plate.y + 70));
    ASSERT_TRUE(runUntil([&] { return wall.labelShown() && wall.paintingLabel()->get_child_visible(); }));
    Gtk::Button& label = *wall.paintingLabel();
    // Waited for, because the label can be visible before it has come to rest 8 points below the
    // plate.
    EXPECT_TRUE(runUntil([&] { return label.get_allocation().get_y() == plate.maxY() + 8; })) << label.get_allocation().get_y();
    EXPECT_EQ(label.get_allocation().get_x(), 20);
    auto* title = dynamic_cast<Gtk::Label*>(label.get_child()->get_first_child());
    ASSERT_TRUE(title);
    const GalleryPainting& painting = gallery.model.painting();
    EXPECT_EQ(std::string(title->get_text()), painting.title + ", " + painting.date);
    EXPECT_EQ(laidOutStyles(*title), (std::vector<bool>{true, false})) << "the title in italic, the date upright";

    root.xdotool(root.to(label, 10, 10));
    // Long enough for a label that was about to hide to do so; the click that follows needs it
    // still there.
    spin(300);
    EXPECT_TRUE(wall.labelShown()) << "moving onto the label keeps it";
    // Counted just before the click, so one more tab can only come from it.
    auto before = root.window.model->tabs.get().size();
    root.xdotool("click 1");
    EXPECT_TRUE(runUntil([&] { return root.window.model->tabs.get().size() == before + 1; })) << "the painting's page opens";
    root.xdotool("mousemove --window %1 900 400");
    EXPECT_TRUE(runUntil([&] { return !wall.labelShown(); }));
}

TEST(WallPointer, ThePaintingsLabelSaysWhenItsImageCouldNotBeFetched) {
    Gallery gallery;
    gallery.preferences.set(OnboardingRecord::kCompletedKey, 1);
    LocalServer museum;  // answers nothing it was not taught: every fetch fails
    // Both addresses lead to the local server and the files go to the gallery's own temporary
    // folder, so the test needs no network and finds no painting stored earlier.
    PaintingImages images(gallery.model,
                          {{.recordBase = museum.url("/api/v1/artworks/"), .imageBase = museum.url("/iiif/2/")},
                           gallery.folder / "paintings",
                           [] { return Glib::DateTime::create_now_local(); }});
    // Makes the local object the one the views use. It has to be taken out again before this test
    // ends, which the last line does.
    PaintingImages::install(&images);
    const GalleryPainting& painting = gallery.model.painting();
    // Asking for the file is what starts the fetch. It has to have failed before the root is
    // built, so that the label has a problem to tell from the start.
    images.file(painting);
    ASSERT_TRUE(runUntil([&] { return !images.fetching(painting.id) && images.problem(painting); }, 10000));

    PointerRoot root("a b", "a", &gallery.model);
    WallView& wall = root.root->wallView();
    Rect plate = *root.root->layout()->plate;
    root.xdotool(root.to(wall, plate.x + plate.width / 2, plate.y + 70));
    ASSERT_TRUE(runUntil([&] { return wall.labelShown() && wall.paintingLabel()->get_child_visible(); }));
    EXPECT_TRUE(runUntil([&] { return showsLabel(*wall.paintingLabel(), *images.problem(painting)); }))
        << shownLabels(*wall.paintingLabel());
    ASSERT_TRUE(runUntil([&] { return wall.paintingLabel()->get_opacity() >= 1; }));
    // Its lines wrap within the label, and the label ends 8 points short of the wall's edge.
    auto runsPast = [&] {
        // Puts what runs over into words and gives an empty string when nothing does, so the same
        // call serves as the condition and as the failure message.
        Gtk::Button& label = *wall.paintingLabel();
        std::string found;
        graphene_rect_t box;
        // Half a point is allowed for rounding: in a wall 256 wide the label may end at 248.5 at
        // most.
        if (gtk_widget_compute_bounds(GTK_WIDGET(label.gobj()), GTK_WIDGET(wall.gobj()), &box) &&
            box.origin.x + box.size.width > wall.get_width() - 8 + 0.5)
            found += "the label ends at " + std::to_string(box.origin.x + box.size.width) + "; ";
        for (Gtk::Label* line : all<Gtk::Label>(label)) {
            int width = 0, height = 0;
            // The text's own width is set against the width the label was given; a line that had
            // not wrapped would come out wider than its label.
            line->get_layout()->get_pixel_size(width, height);
            if (line->get_visible() && width > line->get_width())
                found += "\u201c" + std::string(line->get_text()) + "\u201d is " + std::to_string(width) + " wide in " +
                         std::to_string(line->get_width()) + "; ";
        }
        return found;
    };
    EXPECT_TRUE(runUntil([&] { return runsPast().empty(); })) << runsPast();
    // The pictures are made only when there is a path to write them to, and nothing is checked on
    // them.
    if (!screenshotPath("wall-painting-not-fetched-light.png").empty()) {
        for (bool dark : {false, true}) {
            Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = dark;
            // The new colours must have been painted before the picture is taken.
            paintedFrames(*root.root);
            render(*root.root,
                   screenshotPath(dark ? "wall-painting-not-fetched-dark.png" : "wall-painting-not-fetched-light.png"));
        }
        // The theme is a setting of the whole process, so it goes back to light for later tests.
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = false;
    }
    root.xdotool("mousemove --window %1 900 400");
    EXPECT_TRUE(runUntil([&] { return !wall.labelShown(); }));
    // Withdraws the local object before it is destroyed, so nothing can reach it afterwards.
    PaintingImages::install(nullptr);
}

// The window controls drawn in the root.
std::vector<Gtk::Button*> drawnControls(PointerRoot& root) {
    std::vector<Gtk::Button*> buttons;
    for (auto* controls : all<Gtk::WindowControls>(*root.root))
        for (auto* button : all<Gtk::Button>(*controls))
            if (button->is_drawable()) buttons.push_back(button);
    return buttons;
}

// Runs `check` on a root with the window controls at either end of the wall.
void atEitherEnd(const std::function<void(PointerRoot&)>& check) {
    auto settings = Gtk::Settings::get_default();
    // The layout is shared by the whole process: it is set before each root is built and put back
    // once both have run.
    const Glib::ustring saved = settings->property_gtk_decoration_layout();
    for (const char* layout : {"close,minimize,maximize:", ":minimize,maximize,close"}) {
        SCOPED_TRACE(layout);
        settings->property_gtk_decoration_layout() = layout;
        PointerRoot root("a b", "a");
        check(root);
    }
    settings->property_gtk_decoration_layout() = saved;
}

// Real pointer moves above and below each dot's middle: the control under the pointer is the one
// of the dot, wherever the desktop's layout puts the controls.
TEST(WallPointer, EachWindowControlTakesThePointerRoundItsDot) {
    atEitherEnd([](PointerRoot& root) {
        std::vector<Gtk::Button*> buttons;
        ASSERT_TRUE(runUntil([&] { return (buttons = drawnControls(root)).size() == 3; }));
        // Each button's hover state must equal whether it is the expected one, so this fails when
        // the right one is dark and also when a neighbour is lit.
        auto onlyUnderThePointer = [&](Gtk::Button* button) {
            return std::ranges::all_of(buttons, [&](Gtk::Button* each) {
                return bool(each->get_state_flags() & Gtk::StateFlags::PRELIGHT) == (each == button);
            });
        };
        for (Gtk::Button* button : buttons) {
            // Up to 9 points off the middle the press area still has to answer, and it must be the
            // same control above and below.
            for (double dy : {-9.0, -6.0, 6.0, 9.0}) {
                root.xdotool(root.to(*button, button->get_width() / 2.0, button->get_height() / 2.0 + dy));
                EXPECT_TRUE(runUntil([&] { return onlyUnderThePointer(button); }))
                    << button->get_icon_name() << " " << dy;
            }
        }
    });
}

// Real clicks 6 points above and below each dot's middle, under a real window manager: minimize
// minimizes, maximize toggles and close asks the window to close, wherever the controls stand.
TEST(WallPointer, EachWindowControlTakesAClickRoundItsDot) {
    // Declared first so that it outlives the windows it manages; without one, minimizing and
    // maximizing would not be carried out.
    WindowManager manager;
    ASSERT_TRUE(manager.running) << "openbox did not start";
    atEitherEnd([](PointerRoot& root) {
        int closes = 0;
        // Returning true stops GTK from closing the window, so the root lives on and the requests
        // can be counted. The false connects it ahead of the default handler, which would
        // otherwise answer first.
        auto asked = root.host.signal_close_request().connect([&] { return ++closes, true; }, false);
        auto minimized = [&] {
            auto toplevel = std::dynamic_pointer_cast<Gdk::Toplevel>(root.host.get_surface());
            return toplevel && bool(toplevel->get_state() & Gdk::Toplevel::State::MINIMIZED);
        };
        for (const char* control : {"minimize", "maximize", "close"}) {
            for (double dy : {-6.0, 6.0}) {
                SCOPED_TRACE(std::string(control) + " " + std::to_string(dy));
                Gtk::Button* button = nullptr;
                ASSERT_TRUE(runUntil([&] {
                    // Looked up again in each round, since maximizing or restoring may have
                    // changed the controls.
                    for (auto* each : drawnControls(root))
                        if (each->has_css_class(control)) button = each;
                    return button != nullptr;
                }));
                // The state before the click is kept, because each check below asks for a change
                // from it and not for a fixed value.
                const bool maximized = root.host.is_maximized();
                const int closed = closes;
                const auto stood = testing::screenPosition(root.host);
                testing::xdotoolLive(root.host,
                                     root.to(*button, button->get_width() / 2.0, button->get_height() / 2.0 + dy));
                // The click is sent only after the control has lit up, so it cannot arrive ahead
                // of the pointer's move.
                ASSERT_TRUE(runUntil([&] { return bool(button->get_state_flags() & Gtk::StateFlags::PRELIGHT); }));
                testing::xdotoolLive(root.host, "click 1");
                if (std::string_view(control) == "minimize") {
                    EXPECT_TRUE(runUntil(minimized, 5000));
                    root.host.present();
                    // The window manager's restore animation ends where the window stood.
                    ASSERT_TRUE(runUntil(
                        [&] {
                            // All three matter for the next round: it needs a window that is
                            // shown, has the focus and stands where its pointer positions are
                            // reckoned from.
                            return !minimized() && root.host.is_active() && testing::screenPosition(root.host) == stood;
                        },
                        5000));
                } else if (std::string_view(control) == "maximize") {
                    // The click above the middle maximizes and the one below restores, so the two
                    // rounds leave the window as they found it.
                    EXPECT_TRUE(runUntil([&] { return root.host.is_maximized() != maximized; }, 5000));
                    // The contents must have caught up with the new window size before the next
                    // position is worked out.
                    ASSERT_TRUE(runUntil([&] { return root.root->get_width() == root.host.get_width(); }));
                } else {
                    // Exactly one request more: a click that was answered twice would go past this
                    // number.
                    EXPECT_TRUE(runUntil([&] { return closes == closed + 1; }, 5000));
                }
            }
        }
        // The handler counts into a local variable, so it is cut off before that goes out of
        // scope.
        asked.disconnect();
    });
}

TEST(WallPointer, ADoubleClickBelowTheRowsOpensATab) {
    PointerRoot root("a b", "a");
    // Root's list() is named in full because PointerRoot has one of its own that returns text.
    auto& rows = root.Root::list().rows();
    // 12 points below the end of the last item, where the list is empty.
    double below = WallListLayout::contentHeight(root.models->wall.items.get()) + 12;
    auto before = root.window.model->tabs.get().size();
    // The same double click on a row first, so the new tab below is known to come from the empty
    // part and not from any double click.
    root.xdotool(root.to(*root.row("b"), 40, 15) + " click --repeat 2 --delay 60 1");
    EXPECT_EQ(root.window.model->tabs.get().size(), before) << "not on a row";
    root.xdotool(root.to(rows, 40, below) + " click --repeat 2 --delay 60 1");
    EXPECT_TRUE(runUntil([&] { return root.window.model->tabs.get().size() == before + 1; }));
}

// A window of its own that offers one payload to drag, away from the browser window.
struct DragSourceWindow {
    Gtk::Window window;
    Gtk::Label handle{"drag me"};
    std::string title = freshTitle();

    DragSourceWindow(const std::string& mime, const std::string& payload) {
        auto source = Gtk::DragSource::create();
        source->set_actions(Gdk::DragAction::COPY);
        // Runs when a drag is about to start and supplies its data. The strings are captured by
        // copy, as the constructor's arguments are gone by then.
        source->signal_prepare().connect([mime, payload](double, double) {
            return Gdk::ContentProvider::create(mime, Glib::Bytes::create(payload.data(), payload.size()));
        }, false);
        // The handler holds a pointer to this object, so the object must stay where it was built.
        source->signal_drag_begin().connect([this](const Glib::RefPtr<Gdk::Drag>&) { dragging = true; });
        handle.add_controller(source);
        handle.set_size_request(120, 60);
        window.set_title(title);
        window.set_child(handle);
        window.present();
        runUntil([&] { return handle.get_width() > 0; });
        // The browser window is 1280 wide; at 1380 this one stands clear of it, so the drag truly
        // crosses from one window to the other.
        EXPECT_EQ(runXdotool(windowID(window), "windowmove --sync %1 1380 100"), 0);
        EXPECT_TRUE(laidOutAndDrawn(handle));
    }
    // Presses the pointer on the handle and starts dragging it away; true once the drag began.
    bool grab() {
        // 60, 30 is the middle of the 120 by 60 handle. The moves come in two steps because GTK
        // starts a drag only once the pointer has gone some way with the button down. When xdotool
        // itself fails, the wait is not tried.
        return runXdotool(
                   windowID(window),
                   "mousemove --window %1 60 30 mousedown 1 mousemove_relative 10 10 mousemove_relative 20 20") == 0 &&
               runUntil([&] { return dragging; });
    }
    // Set once and never cleared, so one of these windows serves for a single drag.
    bool dragging = false;
};

TEST(WallPointer, LinksFilesAndTextDraggedOntoTheLauncherReachTheComposer) {
    struct Case {
        const char* mime;
        std::string payload;
        std::vector<std::string> links;
        std::optional<std::string> text;
    };
    // Of the three addresses in the first list the mailto one is left out. The second holds
    // nothing else, so the launcher gets an empty list and no text, yet is still called. Plain
    // text comes as text, with no links.
    const Case cases[] = {
        {"text/uri-list", "https://a.example/\r\nfile:///tmp/x.txt\r\nmailto:me@example.com\r\n",
         {"https://a.example/", "file:///tmp/x.txt"}, std::nullopt},
        {"text/uri-list", "mailto:me@example.com\r\n", {}, std::nullopt},
        {"text/plain;charset=utf-8", "two words", {}, std::string("two words")},
    };
    for (const auto& c : cases) {
        PointerRoot root("a b", "a");
        Launcher& launcher = *root.root->wallView().launcher();
        int drops = 0;
        std::vector<std::string> links;
        std::optional<std::string> text;
        // Puts the test's own receiver in place and notes what it is given. It writes to locals of
        // this round, and so does the root it belongs to last only for the round.
        launcher.setDropped([&](const std::vector<std::string>& l, const std::optional<std::string>& t) {
            ++drops;
            links = l;
            text = t;
        });
        DragSourceWindow source(c.mime, c.payload);
        ASSERT_TRUE(source.grab());
        // Two points inside the launcher with a short rest between them, so the drag moves over it
        // and does not just appear there.
        root.xdotool(root.to(launcher, 40, 10) + " sleep 0.1 " + root.to(launcher, 60, 17));
        EXPECT_TRUE(runUntil([&] { return launcher.has_css_class("active"); }, 2000)) << c.payload << ": brass while over it";
        EXPECT_EQ(launcher.text().get_text(), "Drop to send with this page");
        root.xdotool("mouseup 1");
        // One call exactly, in the case with nothing usable as well.
        EXPECT_TRUE(runUntil([&] { return drops == 1; }, 3000)) << c.payload;
        EXPECT_EQ(links, c.links) << c.payload;
        EXPECT_EQ(text, c.text) << c.payload;
        EXPECT_FALSE(launcher.has_css_class("active"));
    }
}

TEST(WallPointer, ALauncherWithNothingToReceiveDropsRefusesThem) {
    PointerRoot root("a b", "a");
    Launcher& launcher = *root.root->wallView().launcher();
    // Without a receiver a drop would have nowhere to go.
    launcher.setDropped(nullptr);
    DragSourceWindow source("text/uri-list", "https://a.example/\r\n");
    ASSERT_TRUE(source.grab());
    root.xdotool(root.to(launcher, 40, 10) + " sleep 0.1 " + root.to(launcher, 60, 17));
    // Both checks below are for things that must not happen, so they need time in which a wrong
    // answer could show.
    spin(300);
    EXPECT_FALSE(launcher.has_css_class("active"));
    EXPECT_NE(launcher.get_state_flags() & Gtk::StateFlags::DROP_ACTIVE, Gtk::StateFlags::DROP_ACTIVE) << "no drop is offered";
    // Lets go of the button, or the drag would run on into the next test.
    root.xdotool("mouseup 1");
}

TEST(WallPointer, ThePlateMovesTheWindowAndItsSecondaryClickStillOpensTheGalleryMenu) {
    // Listens for GTK's warning about a widget destroyed with children still in it. It stands
    // outside the block so that it also hears what happens while the root is taken down.
    GtkWarnings leftovers("still has children");
    {
        Gallery gallery;
        PointerRoot root("a", "a", &gallery.model);
        WallView& wall = root.root->wallView();
        Rect plate = *root.root->layout()->plate;
        // The innermost widget at this point; going up from it to the wall shows whether a window
        // handle would get the press.
        Gtk::Widget* top = wall.pick(plate.x + plate.width / 2, plate.y + 70, Gtk::PickFlags::DEFAULT);
        bool handle = false;
        for (Gtk::Widget* at = top; at && at != &wall; at = at->get_parent()) handle = handle || dynamic_cast<Gtk::WindowHandle*>(at);
        EXPECT_TRUE(handle) << "a press on the plate lands in a window handle";
        // Under a window manager the handle would answer button 3 with the window menu.
        for (Gtk::Widget* at = top; at && at != &wall; at = at->get_parent()) {
            if (!dynamic_cast<Gtk::WindowHandle*>(at)) continue;
            // The list is a new reference and so is each item taken from it, so both are given
            // back after use.
            GListModel* controllers = gtk_widget_observe_controllers(at->gobj());
            for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
                auto* controller = g_list_model_get_item(controllers, i);
                if (GTK_IS_GESTURE_CLICK(controller)) {
                    // A click gesture with button 0 answers to every button. The handle's gestures
                    // must each be bound to one, or button 3 might be taken before the gallery
                    // menu gets it.
                    EXPECT_NE(gtk_gesture_single_get_button(GTK_GESTURE_SINGLE(controller)), 0u);
                }
                g_object_unref(controller);
            }
            g_object_unref(controllers);
        }
        root.xdotool(root.to(wall, plate.x + plate.width / 2, plate.y + 70) + " click 3");
        // A std::function, because the search calls itself by name to go down through the
        // children.
        std::function<Gtk::Popover*(Gtk::Widget&)> popover = [&](Gtk::Widget& widget) -> Gtk::Popover* {
            if (auto* found = dynamic_cast<Gtk::Popover*>(&widget); found && found->get_visible()) return found;
            for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
                if (auto* found = popover(*child)) return found;
            }
            return nullptr;
        };
        EXPECT_TRUE(runUntil([&] { return popover(wall) != nullptr; })) << "the gallery menu opens";
        // Closed and left to finish before the block ends, so the root is taken down with no menu
        // open on it.
        if (auto* open = popover(wall)) open->popdown();
        EXPECT_TRUE(runUntilIdle());
    }
    EXPECT_EQ(leftovers.count(), 0) << "the closed menu leaves with the plate";
}

TEST(WallPointer, TheOverlayWallOverARailClosesWhenThePointerLeavesIt) {
    PointerRoot root("a b", "a", nullptr, 900);
    ASSERT_EQ(root.root->layout()->wall, WindowLayout::Wall::rail);
    root.root->chrome().overlayWall.set(true);  // the rail's peek
    // The overlay must be there and fully in before the pointer moves onto it, or the position
    // could miss it.
    ASSERT_TRUE(runUntil([&] { return root.root->overlayWall() && root.root->presence().overlay == 1; }));
    // 120 points in is on the overlay wall, while 600 further down is over the page beside it.
    root.xdotool(root.to(*root.root, 120, 400));
    root.settle();
    EXPECT_TRUE(root.root->chrome().overlayWall.get()) << "open while the pointer is on it";
    root.xdotool(root.to(*root.root, 600, 400));
    EXPECT_TRUE(runUntil([&] { return !root.root->chrome().overlayWall.get() && !root.root->overlayWall(); }));
}

TEST(WallPointer, TheSeamsFollowThePointerAndStoreTheirWidthsWhenReleased) {
    PointerRoot root("a b", "a");
    WindowRootView& view = *root.root;
    auto pointer = [&](double x) { return root.to(view, x, 400); };
    // The wall's width follows the pointer's own position: held at 320, the wall is 320 wide.
    root.xdotool(pointer(254) + " mousedown 1 " + pointer(320));
    EXPECT_TRUE(root.laidOut([](const WindowLayout& l) { return l.wallWidth == 320; })) << view.layout()->wallWidth;
    // 250 is close enough to 256 to be drawn to it, so the width is 256 and not 250.
    root.xdotool(pointer(250));
    EXPECT_TRUE(root.laidOut([](const WindowLayout& l) { return l.wallWidth == 256; })) << "snapped: " << view.layout()->wallWidth;
    // The button is still down here: the layout has followed the pointer, but nothing is stored
    // until it is released.
    EXPECT_FALSE(root.preferences.contains(WindowRootView::kWallWidthKey));
    root.xdotool("mouseup 1");
    EXPECT_EQ(root.preferences.get<double>(WindowRootView::kWallWidthKey, 0), 256);
    EXPECT_EQ(root.window.model->wallWidth.get(), 256.0) << "the window keeps its own width";

    root.window.model->threadsPanelVisible.set(true);
    ASSERT_TRUE(runUntil([&] { return view.presence().panel == 1; }));
    double edge = view.layout()->panel->x;  // 1280 - 8 - 420
    // The panel ends 8 short of the window's right edge, so a pointer at 1280 - 8 - 500 = 772 asks
    // for a width of 500.
    root.xdotool(pointer(edge - 2) + " mousedown 1 " + pointer(1280 - 8 - 500));
    EXPECT_TRUE(root.laidOut([](const WindowLayout& l) { return l.panel && l.panel->width == 500; }));
    // Here the pointer asks for 423, near enough to 420 to be drawn to it.
    root.xdotool(pointer(1280 - 8 - 423));
    EXPECT_TRUE(root.laidOut([](const WindowLayout& l) { return l.panel && l.panel->width == 420; }));
    EXPECT_FALSE(root.preferences.contains(WindowRootView::kPanelWidthKey)) << "nothing is written while dragging";
    root.xdotool("mouseup 1");
    EXPECT_EQ(root.preferences.get<double>(WindowRootView::kPanelWidthKey, 0), 420);
}

TEST(WallPointer, ADoubleClickOnASeamSetsItsDefaultWidthBack) {
    PointerRoot root("a b", "a");
    WindowRootView& view = *root.root;
    auto pointer = [&](double x) { return root.to(view, x, 400); };
    // Moves the seam off its default first, so that setting it back is a visible change.
    root.xdotool(pointer(254) + " mousedown 1 " + pointer(310) + " mouseup 1");
    ASSERT_TRUE(root.laidOut([](const WindowLayout& l) { return l.wallWidth == 310; })) << view.layout()->wallWidth;
    // The seam now stands at 310, so the double click has to aim there; 307 is just inside its
    // grip.
    root.xdotool(pointer(307) + " click --repeat 2 --delay 60 1");
    EXPECT_TRUE(root.laidOut([](const WindowLayout& l) { return l.wallWidth == WindowLayout::defaultWallWidth; }))
        << view.layout()->wallWidth;
    // The default is stored as well, so the width from the drag does not come back from the
    // preferences.
    EXPECT_EQ(root.preferences.get<double>(WindowRootView::kWallWidthKey, 0), WindowLayout::defaultWallWidth);
}

}  // namespace
}  // namespace vesk::testing
