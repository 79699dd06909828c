#pragma once
// The geometry of one browser window, computed from a few inputs: the wall's mode and width, the
// painting plate, the launcher, the pins strip, the tab list's top, the page card, the threads
// panel and where the window controls go. Pure values; points, origin top-left, y downwards.

#include <optional>
#include <string>
#include <string_view>

#include "core/base/geometry.h"
#include "core/browser/browser_model.h"

namespace vesk {

// Where the plate's window controls and its show/hide-wall toggle sit.
enum class PlateControls { current, mirrored, tucked };

namespace plate_controls {

inline constexpr Point kPlateOrigin{8, 8};
inline constexpr Size kToggleSize{28, 22};

std::string_view rawValue(PlateControls placement);
// Exactly one of the three case names.
std::optional<PlateControls> named(std::string_view raw);
// The controls' inset from the plate's corner.
double lightsInset(PlateControls placement);
double toggleMargin(PlateControls placement);
// The toggle's top-left corner in plate coordinates.
Point toggleOrigin(PlateControls placement, double plateWidth);
// Whether a plate point falls on the window controls or the toggle.
bool isOnControls(PlateControls placement, Point point, double plateWidth);

}  // namespace plate_controls

struct WindowLayout {
    enum class Wall { full, rail, hidden, band };
    enum class PlateSize { regular, short_, slim };

    struct Inputs {
        Size size;
        TabLayout tabLayout = TabLayout::vertical;
        bool wallVisible = true;
        double wallWidth = 256;
        bool paintingHidden = false;
        int pinCount = 0;
        bool threadsPanelOpen = false;
        double threadsPanelWidth = 420;
        bool fullScreen = false;
        // In full screen, the pointer at the top edge shows the wall and the bars.
        bool chromeRevealed = false;
        PlateControls plateControls = PlateControls::mirrored;
        bool operator==(const Inputs&) const = default;
    };

    static constexpr double defaultWallWidth = 256;
    static constexpr double minWallWidth = 232, maxWallWidth = 328;
    static constexpr double wallSnaps[] = {256, 288};
    static constexpr double snapZone = 6;
    static constexpr double railWidth = 72;
    static constexpr double bandHeight = 44;
    static constexpr double panelWidth = 420;
    static constexpr double minPanelWidth = 360, maxPanelWidth = 600;
    static constexpr double minimumCardWithPanel = 520;
    static constexpr double railBelow = 1000;
    static constexpr double overlayBelow = 760;
    static constexpr double shortBelow = 760;
    static constexpr double slimBelow = 680;
    static constexpr double stripHeight = 44;
    static constexpr double lightsClearance = 76;
    static constexpr double slimPinsX = 80;
    // The window controls of the wall and of the rail.
    static constexpr Point wallTrafficLightOrigin{24, 24};
    static constexpr Point railTrafficLightOrigin{10, 14};
    static constexpr double trafficLightDiameter = 12;
    static constexpr double trafficLightPitch = 20;

    Inputs inputs;
    Wall wall = Wall::full;
    double wallWidth = 0;
    double fullWallWidth = defaultWallWidth;
    bool narrow = false;
    PlateSize plateSize = PlateSize::regular;
    std::optional<Rect> plate;
    Rect launcher;
    std::optional<Rect> hiddenPaintingPins;
    double listTop = 0;
    bool trayCollapsed = false;
    double inset = 8;
    double cardRadius = 10;
    Rect card;
    std::optional<Rect> panel;
    bool panelOverlaysCard = false;
    std::optional<Point> trafficLightOrigin;
    double stripLeadingInset = 0;
    bool cardHasStrip = true;
    // Full screen with the wall and the bars out of sight.
    bool chromeHidden = false;

    bool operator==(const WindowLayout&) const = default;

    static WindowLayout make(const Inputs& inputs);
    // A dragged wall width clamped and snapped to 256 or 288 within 6 points.
    static double snapWallWidth(double width);
    // A dragged panel width clamped and snapped to 420 within 6 points.
    static double snapPanelWidth(double width);
    // How many pinned tabs fit the slim plate (1 to 4).
    static int slimPinSlots(double plateWidth);
    // The composer note's rectangle in card coordinates; height 0 (the note sizes itself).
    Rect composerNote(double stripHeight) const;
    // In full screen: whether the pointer at `point` shows the wall and the bars (`revealed` says
    // whether they show now). Hidden, only the top edge shows them; shown, they stay while the
    // pointer is over them.
    bool revealsChrome(Point point, bool revealed) const;
};

}  // namespace vesk
