// The window root in real windows: card and panel frames, seams, the overlay wall, rows read as
// tabs, menus and the launcher's drops.

#include <algorithm>
#include <any>
#include <functional>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>
#include <gtkmm/windowcontrols.h>

#include "core/files/preferences.h"
#include "core/gallery/gallery_model.h"
#include "core/workspace/workspace_model.h"
#include "support/rendering.h"
#include "support/tray_services.h"
#include "support/widget_tree.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/design_system.h"
#include "ui/design/metrics.h"
#include "ui/design/wall_grain.h"
#include "ui/design/window_root.h"
#include "ui/tray/at_work_tray.h"
#include "ui/tray/wall_dock.h"
#include "ui/wall/group_header.h"
#include "ui/wall/pin_tile.h"
#include "ui/wall/tab_list.h"
#include "ui/wall/tab_row.h"
#include "ui/wall/wall_menus.h"
#include "ui/wall/wall_view.h"
#include "ui/wall/window_root_view.h"
#include "wall_fixture.h"

namespace vesk::testing {
namespace {

// Whether an accessible property or state holds a value (GTK's own checks answer nothing on a match).
bool propertyIs(Gtk::Widget& widget, GtkAccessibleProperty property, const char* value) {
    char* differs = gtk_test_accessible_check_property(GTK_ACCESSIBLE(widget.gobj()), property, value);
    g_free(differs);
    return differs == nullptr;
}

bool stateIs(Gtk::Widget& widget, GtkAccessibleState state, gboolean value) {
    char* differs = gtk_test_accessible_check_state(GTK_ACCESSIBLE(widget.gobj()), state, value);
    g_free(differs);
    return differs == nullptr;
}

TEST(WindowRoot, RealWindowsAllocateCardAndPanelAsTheLayoutSays) {
    struct Case {
        int width, height;
        Rect card;
        std::optional<Rect> panel;
    };
    const Case cases[] = {
        {1280, 820, {256, 8, 588, 804}, Rect{852, 8, 420, 804}},
        {1100, 820, {256, 8, 836, 804}, Rect{672, 8, 420, 804}},
        {999, 820, {72, 8, 919, 804}, Rect{571, 8, 420, 804}},
        {759, 600, {8, 8, 743, 584}, Rect{331, 8, 420, 584}},
    };
    for (const auto& c : cases) {
        Root root("a b", c.width, c.height);
        root.window.model->threadsPanelVisible.set(true);
        ASSERT_TRUE(runUntil([&] { return root.root->panelSlot().get_child_visible() && root.root->presence().panel == 1; }))
            << c.width;
        EXPECT_EQ(root.card(), c.card) << c.width;
        EXPECT_EQ(frameOf(root.root->panelSlot(), *root.root), *c.panel) << c.width;
        EXPECT_EQ(root.root->wallView().get_mapped(), c.width >= 1000) << c.width;
        bool over = root.root->layout()->panelOverlaysCard;
        EXPECT_EQ(over, c.width < 1280) << c.width;
        EXPECT_TRUE(root.root->panelSlot().has_css_class(over ? "vesk-elevation-e3" : "vesk-elevation-card-on-wall")) << c.width;
        EXPECT_FALSE(root.root->panelSlot().has_css_class(over ? "vesk-elevation-card-on-wall" : "vesk-elevation-e3")) << c.width;
        if (auto path = screenshotPath("panel-" + std::to_string(c.width) + ".png"); !path.empty()) render(*root.root, path);
    }
}

TEST(WindowRoot, SeamsStoreSnappedWidths) {
    Root root("a", 1280, 820);
    root.root->dragWallSeam(250);
    EXPECT_TRUE(root.laidOut([](const WindowLayout& l) { return l.wallWidth == 256; })) << root.root->layout()->wallWidth;
    root.root->dragWallSeam(300);
    EXPECT_TRUE(root.laidOut([](const WindowLayout& l) { return l.wallWidth == 300; })) << root.root->layout()->wallWidth;
    EXPECT_FALSE(root.preferences.contains(WindowRootView::kWallWidthKey)) << "nothing is written while dragging";
    root.root->endWallSeamDrag();
    EXPECT_EQ(root.preferences.get<double>(WindowRootView::kWallWidthKey, 0), 300);
    EXPECT_EQ(root.window.model->wallWidth.get(), 300.0);
    root.root->resetWallWidth();  // a double click
    EXPECT_EQ(root.preferences.get<double>(WindowRootView::kWallWidthKey, 0), 256);
    EXPECT_EQ(root.window.model->wallWidth.get(), 256.0);
    root.preferences.set(WindowRootView::kWallWidthKey, 300.0);  // another window's seam
    root.settle();
    EXPECT_EQ(root.root->layout()->wallWidth, 256) << "a window with its own width keeps it";

    root.window.model->threadsPanelVisible.set(true);
    root.settle();
    root.root->dragPanelSeam(1280 - 8 - 423);
    EXPECT_TRUE(root.laidOut([](const WindowLayout& l) { return l.panel && l.panel->width == 420; }));
    EXPECT_FALSE(root.preferences.contains(WindowRootView::kPanelWidthKey)) << "the panel's width is written when the drag ends";
    struct Case {
        double wanted, stored;
    };
    for (const auto& c : {Case{423, 420}, Case{700, 600}, Case{300, 360}, Case{455, 455}}) {
        root.root->dragPanelSeam(1280 - 8 - c.wanted);
        double stored = c.stored;
        EXPECT_TRUE(root.laidOut([&](const WindowLayout& l) { return l.panel && l.panel->width == stored; })) << c.wanted;
        root.root->endPanelSeamDrag();
        EXPECT_EQ(root.preferences.get<double>(WindowRootView::kPanelWidthKey, 0), c.stored) << c.wanted;
    }
    root.root->resetPanelWidth();
    EXPECT_EQ(root.preferences.get<double>(WindowRootView::kPanelWidthKey, 0), 420);
    EXPECT_TRUE(root.laidOut([](const WindowLayout& l) { return l.panel && l.panel->width == 420; }));
}

TEST(WindowRoot, StoredWidthsAreReadDefensively) {
    struct Case {
        Json stored;
        double width;
    };
    for (const auto& c : {Case{Json("wide"), 256}, Case{Json(500), 328}, Case{Json(240), 240}}) {
        Root root("a", 1280, 820);
        root.preferences.setJson(WindowRootView::kWallWidthKey, c.stored);
        double wanted = c.width;
        EXPECT_TRUE(root.laidOut([&](const WindowLayout& l) { return l.wallWidth == wanted; }))
            << c.stored.dump() << ": " << root.root->layout()->wallWidth;
    }
}

TEST(WindowRoot, ARepeatedStorageErrorToastsOnce) {
    Root root("a", 1280, 820);
    auto& error = root.window.model->storageError;
    error.set(std::string("Vesk couldn't save your tabs. Check that the disk has room."));
    error.set(std::string("Vesk couldn't save your tabs. Check that the disk has room."));
    EXPECT_EQ(root.toasts.toasts().get().size(), 1u);
    error.set(std::string("Vesk couldn't save your bookmarks."));
    EXPECT_EQ(root.toasts.toasts().get().size(), 2u);
    EXPECT_EQ(root.toasts.toasts().get().back().kind, ToastCenter::Kind::error);
}

TEST(WindowRoot, NarrowWindowsToggleTheOverlayWall) {
    Root narrow("a b", 740, 600);
    EXPECT_EQ(narrow.root->layout()->wall, WindowLayout::Wall::hidden);
    narrow.window.model->toggleWall();
    EXPECT_TRUE(runUntil([&] { return narrow.root->overlayWall() && narrow.root->overlayWall()->get_width() > 0; }));
    EXPECT_TRUE(narrow.window.model->sidebarVisible.get()) << "the toggle opens the overlay instead";
    ASSERT_TRUE(narrow.root->overlayWall());
    EXPECT_EQ(narrow.root->overlayWall()->get_width(), 256);

    Root rail("a b", 900, 600);
    EXPECT_EQ(rail.root->layout()->wall, WindowLayout::Wall::rail);
    rail.root->chrome().overlayWall.set(true);  // the rail's "Show the wall"
    EXPECT_TRUE(runUntil([&] { return rail.root->overlayWall() && rail.root->overlayWall()->get_width() > 0; }));
    rail.settle();
    ASSERT_TRUE(rail.root->overlayWall()) << "a rail window keeps its peek open";
    EXPECT_EQ(rail.root->overlayWall()->get_width(), 256);

    // A window widened to 760 closes the overlay wall and shows the rail.
    narrow.host.set_default_size(760, 600);
    EXPECT_TRUE(runUntil([&] { return narrow.root->get_width() == 760; })) << narrow.root->get_width();
    EXPECT_TRUE(runUntil([&] { return !narrow.root->chrome().overlayWall.get() && !narrow.root->overlayWall(); }));
    EXPECT_EQ(narrow.root->layout()->wall, WindowLayout::Wall::rail);

    Root wide("a b", 900, 600);
    wide.window.model->toggleWall();
    wide.settle();
    EXPECT_FALSE(wide.window.model->sidebarVisible.get());
    EXPECT_FALSE(wide.root->overlayWall());
}

TEST(WindowRoot, WindowControlsFollowTheDesktopsLayoutAndLeaveInFullScreen) {
    auto settings = Gtk::Settings::get_default();
    Glib::ustring saved = settings->property_gtk_decoration_layout();
    struct Case {
        const char* layout;
        bool leading;  // at the plate's corner, else at the card's top right
    };
    for (const auto& c : {Case{"close,minimize,maximize:", true}, Case{":minimize,maximize,close", false}}) {
        settings->property_gtk_decoration_layout() = c.layout;
        Root root("a", 1280, 820);
        std::vector<Rect> buttons, targets;
        ASSERT_TRUE(runUntil([&] { return (buttons = controlButtons(*root.root, true)).size() == 3; })) << c.layout << buttons.size();
        const WindowLayout& layout = *root.root->layout();
        // 12-point dots 20 points apart, each at the middle of a target of at least 24 by 24.
        targets = controlButtons(*root.root);
        ASSERT_EQ(targets.size(), 3u) << c.layout;
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            EXPECT_EQ(buttons[i].width, 12) << c.layout;
            EXPECT_EQ(buttons[i].height, 12) << c.layout;
            if (i > 0) {
                EXPECT_EQ(buttons[i].x - buttons[i - 1].x, 20) << c.layout << " " << i;
            }
            EXPECT_GE(targets[i].width, 24) << c.layout << " " << i;
            EXPECT_GE(targets[i].height, 24) << c.layout << " " << i;
            EXPECT_EQ(targets[i].x + targets[i].width / 2, buttons[i].x + 6) << c.layout << " " << i;
            EXPECT_EQ(targets[i].y + targets[i].height / 2, buttons[i].y + 6) << c.layout << " " << i;
            // The pointer finds the control 11 points above and below its dot's middle.
            for (double dy : {-11.0, 11.0}) {
                Gtk::Widget* hit = root.root->pick(buttons[i].x + 6, buttons[i].y + 6 + dy, Gtk::PickFlags::DEFAULT);
                while (hit && !dynamic_cast<Gtk::Button*>(hit)) hit = hit->get_parent();
                EXPECT_TRUE(hit && frameOf(*hit, *root.root).x == buttons[i].x) << c.layout << " " << i << " " << dy;
            }
        }
        if (c.leading) {
            EXPECT_EQ(buttons.front().x, layout.trafficLightOrigin->x) << c.layout;
            EXPECT_EQ(buttons.front().y, layout.trafficLightOrigin->y) << c.layout;
            EXPECT_EQ(root.root->cardTrailingInset(), 0) << c.layout;
        } else {
            // Centred on the card's 44-point top strip, 12 points in from its end.
            EXPECT_EQ(buttons.back().maxX(), layout.card.maxX() - 12 - 4) << c.layout;
            EXPECT_EQ(buttons.back().y + 6, layout.card.y + 22) << c.layout;
            EXPECT_GT(root.root->cardTrailingInset(), 3 * 20) << c.layout;
        }
        root.root->chrome().fullScreen.set(true);
        EXPECT_TRUE(runUntil([&] { return controlButtons(*root.root).empty(); })) << c.layout;
        EXPECT_EQ(root.root->cardTrailingInset(), 0) << c.layout;
        root.root->chrome().fullScreen.set(false);
        EXPECT_TRUE(runUntil([&] { return controlButtons(*root.root).size() == 3; })) << c.layout;
    }
    settings->property_gtk_decoration_layout() = saved;
}

TEST(WindowRoot, ATabDroppedOnALooseTabMakesAGroupWhoseNameIsBeingEdited) {
    Root root("a b c", 1280, 820, {}, "a");
    WallModel& wall = root.root->wall();
    auto middle = [&](const std::string& name) {
        double x = 0, y = 0;
        root.row(name)->translate_coordinates(root.root->wallView(), 40, 15, x, y);
        return Point{x, y};
    };
    wall.beginDrag(WallModel::Drag::Subject::tab(root.window.id("c")), middle("c"), {0, 4});
    wall.updateDrag(middle("a"), {0, -60});
    root.settle();
    EXPECT_TRUE(root.row("a")->has_css_class("vesk-tab-row"));
    ASSERT_TRUE(root.root->wallView().floatingRow()) << "the lifted copy follows the pointer";
    wall.endDrag(true);
    root.settle();
    ASSERT_EQ(root.window.model->manualGroups.get().size(), 1u);
    EXPECT_EQ(root.window.layout(), " | b | New group: a c");
    GroupHeaderView* header = nullptr;
    for (auto* widget : root.list().builtRows()) {
        if (auto* found = dynamic_cast<GroupHeaderView*>(widget)) header = found;
    }
    ASSERT_TRUE(header);
    EXPECT_TRUE(header->renaming());
    EXPECT_TRUE(runUntil([&] {
        auto* focus = root.host.get_focus();
        return focus && (focus == &header->field() || focus->is_ancestor(header->field()));
    })) << "its name field has the focus";
    EXPECT_FALSE(root.root->wallView().floatingRow());
}

TEST(WindowRoot, RowsReadAsTabsOfATabList) {
    Root root("a b c", 1280, 820, {}, "b");
    root.window.tab("c")->loading.set(true);
    root.settle();
    auto* list = &root.list().rows();
    EXPECT_TRUE(gtk_test_accessible_has_role(GTK_ACCESSIBLE(list->gobj()), GTK_ACCESSIBLE_ROLE_TAB_LIST));
    int selected = 0;
    for (const char* name : {"a", "b", "c"}) {
        auto* row = root.row(name);
        ASSERT_TRUE(row) << name;
        auto* accessible = GTK_ACCESSIBLE(row->gobj());
        EXPECT_TRUE(gtk_test_accessible_has_role(accessible, GTK_ACCESSIBLE_ROLE_TAB));
        EXPECT_TRUE(propertyIs(*row, GTK_ACCESSIBLE_PROPERTY_LABEL, name));
        selected += stateIs(*row, GTK_ACCESSIBLE_STATE_SELECTED, TRUE);
    }
    EXPECT_EQ(selected, 1);
    EXPECT_TRUE(propertyIs(*root.row("c"), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, "Loading"));
}

TEST(WindowRoot, PrivateWindowsShowTheirLabelInTheLaunchersPlace) {
    Root root("a", 1280, 820, {}, "", BrowsingMode::private_);
    EXPECT_FALSE(root.root->wallView().launcher());
    ASSERT_TRUE(root.root->wallView().privateLabel());
    auto placed = root.root->wallView().privateLabel()->get_allocation();
    EXPECT_EQ((Rect{static_cast<double>(placed.get_x()), static_cast<double>(placed.get_y()), static_cast<double>(placed.get_width()),
                    static_cast<double>(placed.get_height())}),
              root.root->layout()->launcher);
    EXPECT_TRUE(propertyIs(*root.root->wallView().privateLabel(), GTK_ACCESSIBLE_PROPERTY_LABEL, "Private window"));
    for (auto* child = root.root->wallView().privateLabel()->get_first_child(); child; child = child->get_next_sibling()) {
        EXPECT_TRUE(stateIs(*child, GTK_ACCESSIBLE_STATE_HIDDEN, TRUE)) << "read as one element";
    }
    root.window.model->toggleWall();
    EXPECT_FALSE(root.window.model->sidebarVisible.get()) << "the wall toggle works in private windows too";
}

TEST(WindowRoot, TheWallsHeaderNamesTheProfileInItsColour) {
    WallView::markProfile(ProfileMark::of("Work"));
    struct Unmark {
        ~Unmark() { WallView::markProfile(std::nullopt); }
    } unmark;
    Root root("a", 1280, 820, {}, "a");
    Gtk::Widget* mark = root.root->wallView().profileMark();
    ASSERT_TRUE(mark);
    EXPECT_TRUE(showsLabel(*mark, "Work"));
    EXPECT_TRUE(propertyIs(*mark, GTK_ACCESSIBLE_PROPERTY_LABEL, "Profile Work"));
    // In the plate's foot, clear of the window controls and the wall toggle along its top.
    ASSERT_TRUE(root.root->layout()->plate);
    Rect plate = *root.root->layout()->plate;
    Rect placed = frameOf(*mark, root.root->wallView());
    EXPECT_GE(placed.x, plate.x);
    EXPECT_LE(placed.maxX(), plate.maxX());
    EXPECT_NEAR(placed.maxY(), plate.maxY() - 10, 0.5);
    EXPECT_GT(placed.width, 30);
    inLightAndDark("profile-mark", [&](bool, const std::string& file) {
        if (!screenshotPath(file).empty()) render(root.host, screenshotPath(file));
    });

    // With the painting hidden it stands at the wall's head.
    root.root->chrome().paintingHidden.set(true);
    ASSERT_TRUE(root.laidOut([](const WindowLayout& l) { return !l.plate; }));
    root.settle();
    placed = frameOf(*mark, root.root->wallView());
    EXPECT_NEAR(placed.y, 17, 0.5);
    EXPECT_LT(placed.maxY(), root.root->layout()->launcher.y);

    WallView::markProfile(std::nullopt);
    Root plain("a", 1280, 820, {}, "a");
    EXPECT_FALSE(plain.root->wallView().profileMark()) << "only the default profile: nothing to name";
}

TEST(WindowRoot, RowsShowLoadingAndStoppedPages) {
    Root root("a b", 1280, 820, {}, "a");
    auto slow = root.window.tab("b");
    slow->loading.set(true);
    EXPECT_TRUE(runUntil([&] { return root.row("b")->spinning(); })) << "a page loading without its icon spins";
    slow->pageFailure.set(PageFailure{.url = slow->url.get(), .message = "The page's process ended.", .crashed = true});
    slow->loading.set(false);
    root.settle();
    EXPECT_FALSE(root.row("b")->spinning());
    EXPECT_TRUE(propertyIs(*root.row("b"), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, "Page stopped"));
}

TEST(WindowRoot, OnlyRowsNearTheViewAreBuilt) {
    std::string tabs;
    for (int i = 0; i < 300; ++i) tabs += "t" + std::to_string(i) + " ";
    Root root(tabs, 1280, 820);
    auto built = root.list().builtRows().size();
    EXPECT_GT(built, 10u);
    EXPECT_LT(built, 60u) << "300 tabs, a list about 580 points high";
}

TEST(WindowRoot, RowMenuAndGroupMenu) {
    Root root("a b", 1280, 820, {{"G", {"b"}}}, "a");
    auto titles = [](const Glib::RefPtr<Gio::MenuModel>& menu) {
        std::vector<std::string> out;
        for (int section = 0; section < menu->get_n_items(); ++section) {
            auto items = menu->get_item_link(section, Gio::MenuModel::Link::SECTION);
            for (int i = 0; items && i < items->get_n_items(); ++i) {
                auto value = items->get_item_attribute(i, Gio::MenuModel::Attribute::LABEL, Glib::VARIANT_TYPE_STRING);
                out.push_back(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get());
            }
        }
        return out;
    };
    auto menu = wall_menus::tabRowMenu(root.window.tab("a"), root.root->wall(), std::nullopt);
    EXPECT_EQ(titles(menu),
              (std::vector<std::string>{"Pin Tab", "Add to New Group", "Add to Group", "Open in Split View",
                                        "Reload Tab", "Duplicate Tab", "Copy Link", "Close Tab", "Close Other Tabs"}));
    auto group = root.window.model->manualGroups.get().front();
    EXPECT_EQ(titles(wall_menus::groupMenu(group, root.root->wall())),
              (std::vector<std::string>{"Rename\u2026", "Colour", "New Tab in Group", "Collapse Group", "Ungroup", "Close Group"}));
    std::vector<std::string> colours;
    for (SealPigment pigment : allSealPigments) colours.push_back(wall_menus::pigmentTitle(pigment));
    EXPECT_EQ(colours[6], "Payne\u2019s grey");

    root.root->activate_action("wall.copy-link", Glib::Variant<Glib::ustring>::create(root.window.id("a")));
    std::string copied;
    root.root->get_clipboard()->read_text_async([&](Glib::RefPtr<Gio::AsyncResult>& result) {
        copied = root.root->get_clipboard()->read_text_finish(result);
    });
    EXPECT_TRUE(runUntil([&] { return !copied.empty(); }));
    EXPECT_EQ(copied, "https://a.example/");
}

TEST(WindowRoot, GroupHeadersFoldAndRename) {
    Root root("a b c d e f", 1280, 820, {{"G", {"b", "c", "d", "e", "f"}}}, "a");
    auto header = [&]() -> GroupHeaderView* {
        for (auto* widget : root.list().builtRows()) {
            if (auto* found = dynamic_cast<GroupHeaderView*>(widget)) return found;
        }
        return nullptr;
    };
    std::string id = root.window.groupID("G");
    root.window.model->toggleGroupCollapsed(id);
    ASSERT_TRUE(runUntil([&] { return header() && header()->glimpseCount() == 3; }));
    EXPECT_EQ(header()->count().get_text(), "5");

    root.root->wall().renamingGroupID.set(id);
    root.settle();
    ASSERT_TRUE(header()->renaming());
    header()->field().set_text("Reading");
    g_signal_emit_by_name(header()->field().gobj(), "activate");
    root.settle();
    EXPECT_EQ(root.window.model->manualGroups.get().front().name, "Reading");
    EXPECT_FALSE(root.root->wall().renamingGroupID.get());

    root.root->wall().renamingGroupID.set(id);
    root.settle();
    header()->field().set_text("Other");
    root.root->wall().renamingGroupID.set(std::nullopt);  // Escape
    root.settle();
    EXPECT_EQ(root.window.model->manualGroups.get().front().name, "Reading");
}

TEST(WindowRoot, TheGrainCoversTheWindowUnderEverythingElse) {
    Root root("a b", 1100, 820);
    EXPECT_EQ(root.root->get_first_child(), &root.root->grain());
    Rect frame = frameOf(root.root->grain(), *root.root);
    EXPECT_EQ(frame.width, 1100);
    EXPECT_EQ(frame.height, 820);
    EXPECT_FALSE(root.root->grain().get_can_target());
}

TEST(WindowRoot, HidingThePaintingTakesItsGrainAndLabel) {
    TempFolder folder;
    Preferences preferences{folder / "gallery.json"};
    GalleryModel gallery{preferences};
    Root root("a b", 1100, 820, {}, "a", BrowsingMode::normal, &gallery);
    WallView& wall = root.root->wallView();
    ASSERT_TRUE(root.root->grain().painting().has_value());
    wall.setLabel(true);
    ASSERT_TRUE(wall.labelShown());

    gallery.setHidden(true);
    ASSERT_TRUE(runUntil([&] { return !root.root->layout()->plate.has_value(); }));
    EXPECT_FALSE(root.root->grain().painting().has_value());
    EXPECT_FALSE(wall.labelShown());
    EXPECT_FALSE(wall.paintingLabel()->get_child_visible());
    wall.setLabel(true);
    EXPECT_FALSE(wall.labelShown()) << "no label for a hidden painting";

    gallery.setHidden(false);
    ASSERT_TRUE(runUntil([&] { return root.root->layout()->plate.has_value(); }));
    EXPECT_EQ(root.root->grain().painting(), gallery.painting());
    EXPECT_FALSE(wall.labelShown()) << "the label waits for the pointer again";
}

TEST(WindowRoot, TheSelectionLabelGlidesToANewlySelectedRow) {
    Root root("a b c d e f", 1280, 820, {}, "a");
    auto rowY = [&](const std::string& name) { return frameOf(*root.row(name), root.list().rows()).y; };
    auto labelAt = [&](const std::string& name) { return root.list().selectionLabelY() == rowY(name); };
    ASSERT_TRUE(runUntil([&] { return labelAt("a"); }));

    // A slow animation, so that frames in between are seen even on a busy machine.
    root.window.model->selectionAnimation = [] { return std::any(VeskAnimation{VeskAnimation::Curve::easeInOut, 1.5}); };
    root.window.model->select(root.window.tab("f"));
    EXPECT_TRUE(runUntil([&] {
        auto y = root.list().selectionLabelY();
        return y && *y > rowY("a") + 1 && *y < rowY("f") - 1;
    })) << "on its way";
    EXPECT_TRUE(runUntil([&] { return labelAt("f"); }, 4000));

    // Without an animation (the hook gives none with animations off) the label moves at once.
    root.window.model->selectionAnimation = [] { return std::any{}; };
    root.window.model->select(root.window.tab("b"));
    ASSERT_TRUE(runUntil([&] { return !labelAt("f"); }));
    EXPECT_TRUE(labelAt("b"));
}

TEST(WindowRoot, DrawsTheSelectionLabelInLightAndDark) {
    inLightAndDark("wall", [&](bool dark, const std::string& file) {
        Root root("P* Q* a b c d e", 1280, 820, {{"Reading", {"c", "d"}}}, "b");
        root.root->wall().multiSelection.set({root.window.id("a"), root.window.id("e")});
        root.window.tab("e")->loading.set(true);
        auto appearance = DesignSystem::shared().appearance();
        EXPECT_EQ(appearance.dark, dark);
        // A token painted over the wall.
        auto onWall = [&](VeskColor::Token token) {
            VeskRGBA top = VeskColor{token}.resolved(appearance);
            VeskRGBA wall = VeskColor{VeskColor::Token::wall}.resolved(appearance);
            double a = top.alpha;
            return premultiplied(VeskRGBA{top.red * a + wall.red * (1 - a), top.green * a + wall.green * (1 - a),
                                          top.blue * a + wall.blue * (1 - a), 1});
        };
        auto pixelBeside = [&](const Rendered& drawn, const std::string& name) {
            double x = 0, y = 0;
            root.row(name)->translate_coordinates(*root.root, 3, 15, x, y);
            return drawn.premultiplied(static_cast<int>(x), static_cast<int>(y));
        };
        // The picked rows' fills ease in: drawn until they settle, or the deadline.
        bool label = false, picked = false;
        runUntil([&] {
            auto drawn = render(*root.root);
            label = close(pixelBeside(drawn, "b"), onWall(VeskColor::Token::label), 3);
            picked = close(pixelBeside(drawn, "a"), onWall(VeskColor::Token::wallPress), 3);
            return label && picked;
        }, 3000);
        render(*root.root, screenshotPath(file));
        EXPECT_TRUE(label) << file << ": the label under the selected row";
        EXPECT_TRUE(picked) << file << ": a picked row";
    });
}

// The wall inside the window root every browser window has, as the application shows it.
void inWindowRoot(Root& root) {
    root.root->reference();
    root.host.unset_child();
    root.host.set_child(*Gtk::make_managed<VeskWindowRoot>([&root] { return root.root; }));
    root.root->unreference();
    EXPECT_TRUE(runUntil([&] { return root.root->get_mapped() && root.root->get_width() > 0; }));
}

TEST(WindowRoot, SelectedPiecesTurnDarkWhenTheDesktopDoes) {
    struct Case {
        const char* name;
        const char* selected;
        std::function<Gtk::Widget*(Root&)> piece;
        std::function<Gtk::Widget*(Gtk::Widget&)> title;  // the text that stands on the fill, if any
    };
    // The dock stands in windows of a workspace.
    TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    WorkspaceModel workspace{
        WorkspaceModel::Options{.support = folder.path(),
                                .preferences = &preferences,
                                .home = folder / "home",
                                .runtime = std::make_unique<AgentRuntime>(std::vector<CLIInstallation>{}, std::nullopt,
                                                                          AgentRuntime::Environment{}, folder / "home"),
                                .startsLibrary = false}};
    Lifetime alive;
    sigc::signal<void()> frontDidChange;
    const std::vector<Case> cases{
        {"row", "b", [](Root& root) -> Gtk::Widget* { return root.row("b"); },
         [](Gtk::Widget& row) -> Gtk::Widget* { return testing::first<TabTitle>(row); }},
        {"pin-tile", "P",
         [](Root& root) -> Gtk::Widget* {
             for (PinTile* tile : root.root->wallView().pinTiles())
                 if (tile->tab() == root.window.tab("P")) return tile;
             return nullptr;
         },
         nullptr},
        {"dock-button", "b",
         [&](Root& root) -> Gtk::Widget* {
             root.root->setWorkspace(testing::trayServices(workspace, workspace.atWork(), alive.watch()),
                                     frontDidChange);
             root.window.model->surface.set(BrowserSurface::history);
             WallDock* dock = root.root->wallView().dock();
             return dock ? &dock->history() : nullptr;
         },
         [](Gtk::Widget& button) -> Gtk::Widget* {
             for (auto* label : testing::all<Gtk::Label>(button))
                 if (label->get_text() == "History") return label;
             return nullptr;
         }},
    };
    auto prefersDark = [](bool on) {
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = on;
        EXPECT_TRUE(runUntil([&] { return DesignSystem::shared().appearance().dark == on; }));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prefersDark(false);
        Root root("P* Q* a b", 1280, 820, {}, c.selected);
        inWindowRoot(root);
        Gtk::Widget* piece = c.piece(root);
        ASSERT_TRUE(piece);
        // The selection's fill, inside the piece's rounded corner.
        auto filled = [&] {
            double x = 0, y = 0;
            piece->translate_coordinates(*root.root, 4, piece->get_height() / 2.0, x, y);
            VeskRGBA label = VeskColor{VeskColor::Token::label}.resolved(DesignSystem::shared().appearance());
            return close(render(*root.root).premultiplied(int(x), int(y)), premultiplied(label), 3);
        };
        // The title's ink against the fill, read off the pixels inside the title.
        Gtk::Widget* title = c.title ? c.title(*piece) : nullptr;
        ASSERT_EQ(title != nullptr, c.title != nullptr);
        auto inkStandsOut = [&] {
            if (!title) return true;
            graphene_rect_t box;
            if (!gtk_widget_compute_bounds(title->gobj(), GTK_WIDGET(root.root->gobj()), &box)) return false;
            Rendered shot = render(*root.root);
            auto luminance = [&](int x, int y) {
                auto p = shot.premultiplied(x, y);
                return VeskRGBA{p[2] / 255.0, p[1] / 255.0, p[0] / 255.0}.luminance();
            };
            double x = 0, y = 0;
            piece->translate_coordinates(*root.root, 4, piece->get_height() / 2.0, x, y);
            const double fill = luminance(int(x), int(y));
            double ink = fill;
            for (int py = int(box.origin.y); py < int(box.origin.y + box.size.height); ++py)
                for (int px = int(box.origin.x); px < int(box.origin.x + box.size.width); ++px)
                    ink = std::min(ink, luminance(px, py));
            return (fill + 0.05) / (ink + 0.05) >= 4.5;
        };
        EXPECT_TRUE(runUntil(filled, 3000)) << "light";
        EXPECT_TRUE(runUntil(inkStandsOut, 3000)) << "light: the title stands out of the fill";
        prefersDark(true);
        EXPECT_TRUE(runUntil(filled, 3000)) << "dark, without building the window again";
        EXPECT_TRUE(runUntil(inkStandsOut, 3000)) << "dark: the title stands out of the fill, not grey on it";
        render(*root.root, screenshotPath(std::string("live-dark-") + c.name + ".png"));
    }
    prefersDark(false);
}

TEST(Launcher, KeepsFilesAndWebAddressesAndNarrowsItsLabel) {
    auto links = launcher_drops::links(
        launcher_drops::parseURIList("# comment\r\nhttps://a.example/\r\nfile:///tmp/x.txt\r\nmailto:me@example.com\r\nHTTP://b/\r\n"));
    EXPECT_EQ(links, (std::vector<std::string>{"https://a.example/", "file:///tmp/x.txt"}));
    EXPECT_EQ(launcher_drops::text("caf\xc3\xa9 au lait"), std::optional<std::string>("caf\xc3\xa9 au lait"));
    EXPECT_EQ(launcher_drops::text("caf\xe9"), std::optional<std::string>("caf\xef\xbf\xbd")) << "not UTF-8: kept, marked";
    EXPECT_EQ(launcher_drops::text(""), std::nullopt);

    Root wide("a", 1280, 820);
    wide.preferences.set(WindowRootView::kWallWidthKey, 328.0);
    ASSERT_TRUE(paintedFrames(*wide.root)) << "laid out at the new width";
    auto& launcher = *wide.root->wallView().launcher();
    EXPECT_TRUE(launcher.hintShown()) << "312 points wide";
    EXPECT_EQ(launcher.text().get_text(), "Send a task or ask");
    launcher.setActive(true);
    EXPECT_EQ(launcher.text().get_text(), "Drop to send with this page");
    EXPECT_TRUE(launcher.has_css_class("active"));

    Root narrow("a", 1280, 820);
    narrow.preferences.set(WindowRootView::kWallWidthKey, 232.0);
    ASSERT_TRUE(paintedFrames(*narrow.root)) << "laid out at the new width";
    EXPECT_FALSE(narrow.root->wallView().launcher()->hintShown()) << "216 points leave no room for the hint";
    EXPECT_EQ(narrow.root->wallView().launcher()->text().get_text(), "Send a task or ask");
    narrow.root->wallView().launcher()->setActive(true);
    EXPECT_EQ(narrow.root->wallView().launcher()->text().get_text(), "Drop to send") << "the short text while active";
    EXPECT_FALSE(narrow.root->wallView().launcher()->hintShown());
}

}  // namespace
}  // namespace vesk::testing
