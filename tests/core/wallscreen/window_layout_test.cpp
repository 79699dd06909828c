// Window geometry: the worked examples, the size thresholds, the panel and the plate controls.

#include <gtest/gtest.h>

#include "core/wallscreen/window_layout.h"

namespace vesk {
namespace {

using Wall = WindowLayout::Wall;
using PlateSize = WindowLayout::PlateSize;

WindowLayout::Inputs window(double width, double height) {
    WindowLayout::Inputs inputs;
    inputs.size = {width, height};
    return inputs;
}

TEST(WindowLayout, DefaultWindowLaysOutTheFullWall) {
    auto layout = WindowLayout::make(window(1280, 820));
    EXPECT_EQ(layout.wall, Wall::full);
    EXPECT_EQ(layout.wallWidth, 256);
    EXPECT_EQ(layout.plateSize, PlateSize::regular);
    EXPECT_EQ(layout.plate, (Rect{8, 8, 240, 124}));
    EXPECT_EQ(layout.launcher, (Rect{8, 142, 240, 34}));
    EXPECT_EQ(layout.listTop, 186);
    EXPECT_EQ(layout.card, (Rect{256, 8, 1016, 804}));
    EXPECT_EQ(layout.cardRadius, 10);
    EXPECT_EQ(layout.trafficLightOrigin, (Point{24, 24}));
    EXPECT_EQ(layout.stripLeadingInset, 0);
    EXPECT_FALSE(layout.narrow);
    EXPECT_FALSE(layout.trayCollapsed);
    EXPECT_TRUE(layout.cardHasStrip);
    EXPECT_FALSE(layout.panel);
}

TEST(WindowLayout, CardAndPanelByWidth) {
    struct Case {
        double width;
        bool panel;
        Wall wall;
        Rect card;
        std::optional<Rect> panelFrame;
        bool overlays;
    };
    const Case cases[] = {
        {1280, true, Wall::full, {256, 8, 588, 804}, Rect{852, 8, 420, 804}, false},
        {1100, true, Wall::full, {256, 8, 836, 804}, Rect{672, 8, 420, 804}, true},
        {1000, false, Wall::full, {256, 8, 736, 804}, std::nullopt, false},
        {999, false, Wall::rail, {72, 8, 919, 804}, std::nullopt, false},
        {760, false, Wall::rail, {72, 8, 680, 804}, std::nullopt, false},
        {759, false, Wall::hidden, {8, 8, 743, 804}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        auto inputs = window(c.width, 820);
        inputs.threadsPanelOpen = c.panel;
        auto layout = WindowLayout::make(inputs);
        EXPECT_EQ(layout.wall, c.wall) << c.width;
        EXPECT_EQ(layout.card, c.card) << c.width;
        EXPECT_EQ(layout.panel, c.panelFrame) << c.width;
        EXPECT_EQ(layout.panelOverlaysCard, c.overlays) << c.width;
    }
    auto narrow = WindowLayout::make(window(759, 820));
    EXPECT_TRUE(narrow.narrow);
    EXPECT_EQ(narrow.trafficLightOrigin, (Point{24, 24}));
    EXPECT_EQ(narrow.stripLeadingInset, 68);
    EXPECT_EQ(WindowLayout::make(window(999, 820)).trafficLightOrigin, (Point{10, 14}));
}

TEST(WindowLayout, ModesFromSettings) {
    auto hiddenWall = window(1280, 820);
    hiddenWall.wallVisible = false;
    auto hidden = WindowLayout::make(hiddenWall);
    EXPECT_EQ(hidden.wall, Wall::hidden);
    EXPECT_FALSE(hidden.narrow);
    EXPECT_EQ(hidden.stripLeadingInset, 68);

    auto bandInputs = window(1280, 820);
    bandInputs.tabLayout = TabLayout::horizontal;
    bandInputs.wallVisible = false;
    auto band = WindowLayout::make(bandInputs);
    EXPECT_EQ(band.wall, Wall::band);
    EXPECT_EQ(band.card, (Rect{8, 44, 1264, 768}));
    EXPECT_EQ(band.trafficLightOrigin, (Point{16, 16}));
    EXPECT_FALSE(band.cardHasStrip);
    EXPECT_EQ(band.stripLeadingInset, 0);
    EXPECT_EQ(band.composerNote(44).y, 44);

    auto fullScreen = window(1280, 820);
    fullScreen.fullScreen = true;
    auto away = WindowLayout::make(fullScreen);
    EXPECT_EQ(away.card, (Rect{0, 0, 1280, 820})) << "the page takes the whole screen";
    EXPECT_EQ(away.wall, Wall::hidden);
    EXPECT_FALSE(away.cardHasStrip);
    EXPECT_TRUE(away.chromeHidden);
    fullScreen.chromeRevealed = true;
    auto full = WindowLayout::make(fullScreen);
    EXPECT_EQ(full.card, (Rect{256, 0, 1024, 820}));
    EXPECT_TRUE(full.cardHasStrip);
    EXPECT_FALSE(full.chromeHidden);
    EXPECT_EQ(full.cardRadius, 0);
    EXPECT_FALSE(full.trafficLightOrigin);
    fullScreen.wallVisible = false;
    EXPECT_EQ(WindowLayout::make(fullScreen).stripLeadingInset, 0);
    fullScreen.wallVisible = true;
    fullScreen.tabLayout = TabLayout::horizontal;
    EXPECT_EQ(WindowLayout::make(fullScreen).card, (Rect{0, 44, 1280, 776})) << "the band shows over the page";
    fullScreen.chromeRevealed = false;
    EXPECT_EQ(WindowLayout::make(fullScreen).card, (Rect{0, 0, 1280, 820}));
}

TEST(WindowLayout, InFullScreenTheTopEdgeShowsTheWallAndBarsUntilThePointerLeavesThem) {
    auto inputs = window(1280, 820);
    inputs.fullScreen = true;
    auto hidden = WindowLayout::make(inputs);
    inputs.chromeRevealed = true;
    auto shown = WindowLayout::make(inputs);
    inputs.fullScreen = false;
    auto windowed = WindowLayout::make(inputs);
    struct Case {
        const WindowLayout& layout;
        Point pointer;
        bool revealed;
        bool reveals;
        const char* what;
    };
    const Case cases[] = {
        {hidden, {600, 0}, false, true, "the top edge"},
        {hidden, {600, 1}, false, true, "one pixel down"},
        {hidden, {600, 3}, false, false, "just below the edge"},
        {hidden, {10, 400}, false, false, "the left edge is the page's"},
        {shown, {600, 30}, true, true, "on the strip"},
        {shown, {600, 52}, true, true, "just under the strip"},
        {shown, {600, 60}, true, false, "down in the page"},
        {shown, {200, 600}, true, true, "on the wall"},
        {shown, {300, 600}, true, false, "beside the wall"},
        {windowed, {600, 0}, false, false, "a window not in full screen"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.layout.revealsChrome(c.pointer, c.revealed), c.reveals) << c.what;
}

TEST(WindowLayout, WallWidthsAndPlateHeights) {
    auto wide = window(1280, 820);
    wide.wallWidth = 500;
    auto layout = WindowLayout::make(wide);
    EXPECT_EQ(layout.fullWallWidth, 328);
    EXPECT_EQ(layout.plate->height, 144);
    wide.wallWidth = 100;
    EXPECT_EQ(WindowLayout::make(wide).fullWallWidth, 232);

    struct Height {
        double height;
        PlateSize size;
        double plate;
        bool trayCollapsed;
    };
    for (const auto& c : {Height{679, PlateSize::slim, 44, true}, Height{680, PlateSize::short_, 84, true},
                          Height{759, PlateSize::short_, 84, true}, Height{760, PlateSize::regular, 124, false}}) {
        auto made = WindowLayout::make(window(1280, c.height));
        EXPECT_EQ(made.plateSize, c.size) << c.height;
        EXPECT_EQ(made.plate->height, c.plate) << c.height;
        EXPECT_EQ(made.trayCollapsed, c.trayCollapsed) << c.height;
    }

    auto pinned = window(1280, 820);
    pinned.pinCount = 4;
    double four = WindowLayout::make(pinned).plate->height;
    pinned.pinCount = 5;
    EXPECT_EQ(WindowLayout::make(pinned).plate->height, four + 40);
}

TEST(WindowLayout, HiddenPaintingPinsStrip) {
    struct Case {
        int pins;
        std::optional<Rect> strip;
        double launcherY;
    };
    for (const auto& c :
         {Case{5, Rect{8, 44, 240, 74}, 128}, Case{1, Rect{8, 44, 240, 34}, 88}, Case{0, std::nullopt, 44}}) {
        auto inputs = window(1280, 820);
        inputs.paintingHidden = true;
        inputs.pinCount = c.pins;
        auto layout = WindowLayout::make(inputs);
        EXPECT_FALSE(layout.plate);
        EXPECT_EQ(layout.hiddenPaintingPins, c.strip) << c.pins;
        EXPECT_EQ(layout.launcher.y, c.launcherY) << c.pins;
        EXPECT_EQ(layout.listTop, c.launcherY + 44) << c.pins;
    }
}

TEST(WindowLayout, SnapsAndSlots) {
    struct Snap {
        double in, out;
    };
    for (auto c : {Snap{250, 256}, Snap{249, 249}, Snap{294, 288}, Snap{295, 295}, Snap{400, 328}, Snap{100, 232}}) {
        EXPECT_EQ(WindowLayout::snapWallWidth(c.in), c.out) << c.in;
    }
    for (auto c : {Snap{423, 420}, Snap{700, 600}, Snap{300, 360}, Snap{430, 430}}) {
        EXPECT_EQ(WindowLayout::snapPanelWidth(c.in), c.out) << c.in;
    }
    EXPECT_EQ(WindowLayout::slimPinSlots(240), 4);
    EXPECT_EQ(WindowLayout::slimPinSlots(200), 2);
    EXPECT_EQ(WindowLayout::slimPinSlots(130), 1);
    EXPECT_EQ(WindowLayout::slimPinSlots(400), 4);
}

TEST(WindowLayout, ComposerNoteByCardWidth) {
    auto at = [](double cardWidth) {
        WindowLayout layout;
        layout.card = {0, 0, cardWidth, 600};
        return layout.composerNote(44);
    };
    EXPECT_EQ(at(1016), (Rect{138, 88, 740, 0}));
    EXPECT_EQ(at(600).width, 560);
    EXPECT_EQ(at(600).x, 20);
    EXPECT_EQ(at(500).width, 484);
    EXPECT_EQ(at(500).x, 8);
}

TEST(PlateControls, ToggleAndControlsZone) {
    using namespace plate_controls;
    struct Toggle {
        PlateControls placement;
        Point origin;
    };
    for (auto c : {Toggle{PlateControls::current, {204, 11}}, Toggle{PlateControls::mirrored, {196, 11}},
                   Toggle{PlateControls::tucked, {200, 7}}}) {
        EXPECT_EQ(toggleOrigin(c.placement, 240), c.origin) << rawValue(c.placement);
    }
    struct Zone {
        PlateControls placement;
        Point point;
        bool on;
    };
    const Zone zones[] = {
        {PlateControls::mirrored, {50, 20}, true},   {PlateControls::mirrored, {200, 20}, true},
        {PlateControls::mirrored, {100, 20}, false}, {PlateControls::mirrored, {50, 40}, false},
        {PlateControls::mirrored, {75, 35}, true},   {PlateControls::mirrored, {76, 20}, false},
        {PlateControls::mirrored, {50, 36}, false},  {PlateControls::mirrored, {189, 20}, true},
        {PlateControls::mirrored, {188, 20}, false}, {PlateControls::tucked, {71, 31}, true},
        {PlateControls::tucked, {72, 20}, false},    {PlateControls::tucked, {50, 32}, false},
        {PlateControls::tucked, {193, 20}, true},    {PlateControls::current, {197, 20}, true},
        {PlateControls::current, {196, 20}, false},
    };
    for (const auto& c : zones) {
        EXPECT_EQ(isOnControls(c.placement, c.point, 240), c.on)
            << rawValue(c.placement) << " " << c.point.x << "," << c.point.y;
    }
    EXPECT_EQ(named("tucked"), PlateControls::tucked);
    EXPECT_EQ(named("Tucked"), std::nullopt);

    auto tucked = WindowLayout::Inputs{};
    tucked.size = {1280, 820};
    tucked.plateControls = PlateControls::tucked;
    EXPECT_EQ(WindowLayout::make(tucked).trafficLightOrigin, (Point{20, 20}));
    tucked.size.height = 600;
    EXPECT_EQ(WindowLayout::make(tucked).trafficLightOrigin, (Point{24, 24}));
}

}  // namespace
}  // namespace vesk
