// Tab rows under the real pointer (xdotool): presses select, 3 points of travel stay a click and 4
// start a drag, the middle button closes in place and the gap closes after the pointer leaves,
// button 3 opens the row's menu, the painting's label shows while the pointer is on the plate, and
// the plate moves the window, the overlay wall over a rail closes when the pointer leaves it, and
// the wall's and the panel's seams follow the pointer, storing their widths when it lets go.

#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>
#include <gtkmm/popover.h>
#include <gtkmm/windowhandle.h>

#include "wall_fixture.h"
#include "core/gallery/gallery_model.h"

namespace vesk::testing {
namespace {

// A root whose rows the real pointer reaches.
struct PointerRoot : Root {
    PointerRoot(const std::string& tabs, const std::string& selected, GalleryModel* gallery = nullptr, int width = 1280)
        : Root(tabs, width, 820, {}, selected, BrowsingMode::normal, gallery) {
        if (width >= WindowLayout::railBelow) EXPECT_TRUE(runUntil([&] { return row("a"); }));
        spin(50);
    }
    // Pointer to a point of a row, in window coordinates.
    std::string at(const std::string& name, double dx = 0) {
        auto* found = row(name);
        return to(*found, found->get_width() / 3.0 + dx, found->get_height() / 2.0);
    }
    // Pointer to a point of any widget in the window.
    std::string to(Gtk::Widget& widget, double wx, double wy) {
        double x = 0, y = 0;
        widget.translate_coordinates(host, wx, wy, x, y);
        return "mousemove --window %1 " + std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y));
    }
    void xdotool(const std::string& actions) {
        std::string command = "xdotool search --sync --onlyvisible --name '^" + title + "$' windowfocus --sync %1 " + actions;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        spin(150);
    }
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

TEST(WallPointer, PressesSelectAndFourPointsDrag) {
    PointerRoot root("a b c", "a");
    int drags = 0;
    auto counting = root.models->wall.drag.observe([&] { drags += root.models->wall.drag.get().has_value(); });

    root.xdotool(root.at("b") + " mousedown 1");
    EXPECT_TRUE(runUntil([&] { return root.window.selectedName() == "b"; })) << "the press itself selects";
    root.xdotool("mouseup 1");

    root.xdotool(root.at("c") + " mousedown 1 mousemove_relative 0 3 mouseup 1");
    EXPECT_TRUE(runUntil([&] { return root.window.selectedName() == "c"; }));
    EXPECT_EQ(drags, 0) << "3 points of travel stay a click";

    root.xdotool(root.at("c") + " mousedown 1 mousemove_relative 0 2 mousemove_relative 0 2");
    EXPECT_TRUE(runUntil([&] { return drags > 0; })) << "4 points start a drag";
    root.xdotool("key Escape mouseup 1");
    EXPECT_FALSE(root.models->wall.drag.get()) << "Escape cancels";
    EXPECT_EQ(root.window.layout(), " | a b c");
    counting.disconnect();
}

TEST(WallPointer, CtrlAndShiftClicksPick) {
    PointerRoot root("a b c d", "a");
    root.xdotool(root.at("c") + " keydown ctrl click 1 keyup ctrl");
    EXPECT_TRUE(runUntil([&] { return root.models->wall.multiSelection.get().size() == 2; }));
    EXPECT_EQ(root.window.selectedName(), "a") << "picking leaves the selection";
    root.xdotool(root.at("d") + " keydown shift click 1 keyup shift");
    EXPECT_TRUE(runUntil([&] { return root.models->wall.multiSelection.get().size() == 4; })) << "a to d";
    EXPECT_TRUE(root.row("b")->has_css_class("picked"));
}

TEST(WallPointer, TheHoverWashFadesInAndOut) {
    PointerRoot root("a b", "a");
    root.xdotool(root.at("b"));
    EXPECT_TRUE(runUntil([&] { return root.row("b")->hoverLevel() == 1; }));
    root.xdotool("mousemove --window %1 900 400");
    EXPECT_TRUE(runUntil([&] { return root.row("b")->hoverLevel() == 0; }));
}

TEST(WallPointer, MiddleClickClosesInPlaceUntilThePointerLeaves) {
    PointerRoot root("a b c d", "a");
    root.xdotool(root.at("b") + " click 2");
    EXPECT_TRUE(runUntil([&] { return root.list() == "+ a _ c d |"; })) << root.list();
    root.xdotool(root.at("c") + " click 2");
    EXPECT_TRUE(runUntil([&] { return root.list() == "+ a _ _ d |"; })) << root.list();
    root.xdotool("mousemove --window %1 900 400");
    spin(200);
    EXPECT_EQ(root.list(), "+ a _ _ d |") << "the gaps wait 0.4 s";
    EXPECT_TRUE(runUntil([&] { return root.list() == "+ a d |"; }, 2000)) << root.list();
}

TEST(WallPointer, SecondaryClickAndMenuKeysOpenTheRowMenu) {
    PointerRoot root("a b", "a");
    root.xdotool(root.at("b") + " click 3");
    auto popover = [&]() -> Gtk::Popover* {
        for (auto* child = root.row("b")->get_first_child(); child; child = child->get_next_sibling()) {
            if (auto* found = dynamic_cast<Gtk::Popover*>(child)) return found;
        }
        return nullptr;
    };
    EXPECT_TRUE(runUntil([&] { return popover() && popover()->get_visible(); }));
    root.xdotool("key Escape");
    // The keys open the same menu on a focused row; a closed menu leaves the row.
    for (const char* keys : {"shift+F10", "Menu"}) {
        ASSERT_TRUE(runUntil([&] { return !popover(); })) << keys;
        root.row("b")->grab_focus();
        root.xdotool(std::string("key ") + keys);
        EXPECT_TRUE(runUntil([&] { return popover() && popover()->get_visible(); })) << keys;
        root.xdotool("key Escape");
    }
}

TEST(WallPointer, ThePaintingLabelShowsWhileThePointerIsOnThePlateOrOnTheLabel) {
    TempFolder folder;
    Preferences preferences(folder / "gallery.json");
    GalleryModel gallery(preferences);
    PointerRoot root("a b", "a", &gallery);
    WallView& wall = root.root->wallView();
    Rect plate = *root.root->layout()->plate;
    root.xdotool(root.to(wall, plate.x + 30, plate.y + 20));
    EXPECT_FALSE(wall.labelShown()) << "the window controls are not the painting";
    root.xdotool(root.to(wall, plate.x + plate.width / 2, plate.y + 70));
    ASSERT_TRUE(runUntil([&] { return wall.labelShown() && wall.paintingLabel()->get_child_visible(); }));
    Gtk::Button& label = *wall.paintingLabel();
    EXPECT_TRUE(runUntil([&] { return label.get_allocation().get_y() == plate.maxY() + 8; })) << label.get_allocation().get_y();
    EXPECT_EQ(label.get_allocation().get_x(), 20);

    root.xdotool(root.to(label, 10, 10));
    spin(300);
    EXPECT_TRUE(wall.labelShown()) << "moving onto the label keeps it";
    auto before = root.window.model->tabs.get().size();
    root.xdotool("click 1");
    EXPECT_TRUE(runUntil([&] { return root.window.model->tabs.get().size() == before + 1; })) << "the painting's page opens";
    root.xdotool("mousemove --window %1 900 400");
    EXPECT_TRUE(runUntil([&] { return !wall.labelShown(); }));
}

TEST(WallPointer, ThePlateMovesTheWindowAndItsSecondaryClickStillOpensTheGalleryMenu) {
    TempFolder folder;
    Preferences preferences(folder / "gallery.json");
    GalleryModel gallery(preferences);
    PointerRoot root("a", "a", &gallery);
    WallView& wall = root.root->wallView();
    Rect plate = *root.root->layout()->plate;
    Gtk::Widget* top = wall.pick(plate.x + plate.width / 2, plate.y + 70, Gtk::PickFlags::DEFAULT);
    bool handle = false;
    for (Gtk::Widget* at = top; at && at != &wall; at = at->get_parent()) handle = handle || dynamic_cast<Gtk::WindowHandle*>(at);
    EXPECT_TRUE(handle) << "a press on the plate lands in a window handle";
    // Under a window manager the handle would answer button 3 with the window menu.
    for (Gtk::Widget* at = top; at && at != &wall; at = at->get_parent()) {
        if (!dynamic_cast<Gtk::WindowHandle*>(at)) continue;
        GListModel* controllers = gtk_widget_observe_controllers(at->gobj());
        for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
            auto* controller = g_list_model_get_item(controllers, i);
            if (GTK_IS_GESTURE_CLICK(controller)) EXPECT_NE(gtk_gesture_single_get_button(GTK_GESTURE_SINGLE(controller)), 0u);
            g_object_unref(controller);
        }
        g_object_unref(controllers);
    }
    root.xdotool(root.to(wall, plate.x + plate.width / 2, plate.y + 70) + " click 3");
    std::function<Gtk::Popover*(Gtk::Widget&)> popover = [&](Gtk::Widget& widget) -> Gtk::Popover* {
        if (auto* found = dynamic_cast<Gtk::Popover*>(&widget); found && found->get_visible()) return found;
        for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
            if (auto* found = popover(*child)) return found;
        }
        return nullptr;
    };
    EXPECT_TRUE(runUntil([&] { return popover(wall) != nullptr; })) << "the gallery menu opens";
    if (auto* open = popover(wall)) open->popdown();
    spin(100);
}

TEST(WallPointer, TheOverlayWallOverARailClosesWhenThePointerLeavesIt) {
    PointerRoot root("a b", "a", nullptr, 900);
    ASSERT_EQ(root.root->layout()->wall, WindowLayout::Wall::rail);
    root.root->chrome().overlayWall.set(true);  // the rail's peek
    ASSERT_TRUE(runUntil([&] { return root.root->overlayWall() && root.root->presence().overlay == 1; }));
    root.xdotool(root.to(*root.root, 120, 400));
    spin(100);
    EXPECT_TRUE(root.root->chrome().overlayWall.get()) << "open while the pointer is on it";
    root.xdotool(root.to(*root.root, 600, 400));
    EXPECT_TRUE(runUntil([&] { return !root.root->chrome().overlayWall.get() && !root.root->overlayWall(); }));
}

TEST(WallPointer, TheSeamsFollowThePointerAndStoreTheirWidthsWhenReleased) {
    PointerRoot root("a b", "a");
    WindowRootView& view = *root.root;
    auto pointer = [&](double x) { return root.to(view, x, 400); };
    root.xdotool(pointer(254) + " mousedown 1 " + pointer(320));
    EXPECT_TRUE(root.laidOut([](const WindowLayout& l) { return l.wallWidth == 320; })) << view.layout()->wallWidth;
    root.xdotool(pointer(250));
    EXPECT_TRUE(root.laidOut([](const WindowLayout& l) { return l.wallWidth == 256; })) << "snapped: " << view.layout()->wallWidth;
    EXPECT_FALSE(root.preferences.contains(WindowRootView::kWallWidthKey));
    root.xdotool("mouseup 1");
    EXPECT_EQ(root.preferences.get<double>(WindowRootView::kWallWidthKey, 0), 256);
    EXPECT_EQ(root.window.model->wallWidth.get(), 256.0) << "the window keeps its own width";

    root.window.model->threadsPanelVisible.set(true);
    ASSERT_TRUE(runUntil([&] { return view.presence().panel == 1; }));
    double edge = view.layout()->panel->x;  // 1280 - 8 - 420
    root.xdotool(pointer(edge - 2) + " mousedown 1 " + pointer(1280 - 8 - 500));
    EXPECT_TRUE(root.laidOut([](const WindowLayout& l) { return l.panel && l.panel->width == 500; }));
    root.xdotool(pointer(1280 - 8 - 423));
    EXPECT_TRUE(root.laidOut([](const WindowLayout& l) { return l.panel && l.panel->width == 420; }));
    EXPECT_FALSE(root.preferences.contains(WindowRootView::kPanelWidthKey)) << "nothing is written while dragging";
    root.xdotool("mouseup 1");
    EXPECT_EQ(root.preferences.get<double>(WindowRootView::kPanelWidthKey, 0), 420);
}

}  // namespace
}  // namespace vesk::testing
