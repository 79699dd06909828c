#include "core/wallscreen/window_layout.h"

#include <algorithm>
#include <cmath>

#include "core/base/enum_names.h"

namespace vesk {

namespace plate_controls {

namespace {

constexpr auto names = enum_names::inOrder<PlateControls::tucked>({"current", "mirrored", "tucked"});

}  // namespace

std::string_view rawValue(PlateControls placement) { return enum_names::nameOf(names, placement, "mirrored"); }

std::optional<PlateControls> named(std::string_view raw) { return enum_names::valueOf(names, raw); }

double lightsInset(PlateControls placement) { return placement == PlateControls::tucked ? 12 : 16; }

double toggleMargin(PlateControls placement) {
    switch (placement) {
        case PlateControls::current:
            return 8;
        case PlateControls::mirrored:
            return 16;
        case PlateControls::tucked:
            return 12;
    }
    return 16;
}

Point toggleOrigin(PlateControls placement, double plateWidth) {
    double diameter = WindowLayout::trafficLightDiameter;
    return {plateWidth - toggleMargin(placement) - kToggleSize.width,
            lightsInset(placement) + diameter / 2 - kToggleSize.height / 2};
}

bool isOnControls(PlateControls placement, Point point, double plateWidth) {
    double inset = lightsInset(placement);
    double diameter = WindowLayout::trafficLightDiameter;
    if (point.y >= inset + diameter / 2 + 14) return false;
    double lightsEnd = inset + 2 * WindowLayout::trafficLightPitch + diameter + 8;
    return point.x < lightsEnd || point.x > toggleOrigin(placement, plateWidth).x - 8;
}

}  // namespace plate_controls

namespace {

double plateHeight(WindowLayout::PlateSize size, double innerWidth, int pinCount) {
    switch (size) {
        case WindowLayout::PlateSize::slim:
            return 44;
        case WindowLayout::PlateSize::short_:
            return 84;
        case WindowLayout::PlateSize::regular:
            break;
    }
    double base = innerWidth <= 272 ? 124 : std::min(124 + (innerWidth - 272) / 2, 144.0);
    return base + (pinCount > 4 ? 40 : 0);
}

std::optional<Point> lightsOrigin(const WindowLayout& layout) {
    if (layout.inputs.fullScreen) return std::nullopt;
    switch (layout.wall) {
        case WindowLayout::Wall::band:
            return Point{16, (WindowLayout::bandHeight - WindowLayout::trafficLightDiameter) / 2};
        case WindowLayout::Wall::rail:
            return WindowLayout::railTrafficLightOrigin;
        case WindowLayout::Wall::hidden:
            return WindowLayout::wallTrafficLightOrigin;
        case WindowLayout::Wall::full:
            break;
    }
    if (!layout.plate) return WindowLayout::wallTrafficLightOrigin;
    PlateControls placement = layout.inputs.plateControls;
    double inset = plate_controls::lightsInset(placement);
    if (placement == PlateControls::tucked && layout.inputs.size.height < WindowLayout::slimBelow) inset = 16;
    return Point{plate_controls::kPlateOrigin.x + inset, plate_controls::kPlateOrigin.y + inset};
}

}  // namespace

WindowLayout WindowLayout::make(const Inputs& inputs) {
    WindowLayout layout;
    layout.inputs = inputs;
    double width = inputs.size.width;
    double height = inputs.size.height;

    layout.fullWallWidth = std::min(maxWallWidth, std::max(minWallWidth, inputs.wallWidth));
    layout.chromeHidden = inputs.fullScreen && !inputs.chromeRevealed;
    if (layout.chromeHidden) {
        layout.wall = Wall::hidden;
    } else if (inputs.tabLayout == TabLayout::horizontal) {
        layout.wall = Wall::band;
    } else if (!inputs.wallVisible || width < overlayBelow) {
        layout.wall = Wall::hidden;
    } else if (width < railBelow) {
        layout.wall = Wall::rail;
    } else {
        layout.wall = Wall::full;
    }
    layout.wallWidth = layout.wall == Wall::full ? layout.fullWallWidth : layout.wall == Wall::rail ? railWidth : 0;
    layout.narrow = width < overlayBelow;

    double inner = layout.fullWallWidth - 16;
    layout.plateSize = height < slimBelow    ? PlateSize::slim
                       : height < shortBelow ? PlateSize::short_
                                             : PlateSize::regular;
    double launcherY = 44;
    if (!inputs.paintingHidden) {
        double plate = plateHeight(layout.plateSize, inner, inputs.pinCount);
        layout.plate = Rect{8, 8, inner, plate};
        launcherY = 8 + plate + 10;
    } else if (inputs.pinCount >= 1) {
        double pins = inputs.pinCount > 4 ? 74 : 34;
        layout.hiddenPaintingPins = Rect{8, 44, inner, pins};
        launcherY = 44 + pins + 10;
    }
    layout.launcher = Rect{8, launcherY, inner, 34};
    layout.listTop = launcherY + 34 + 10;

    bool full = inputs.fullScreen;
    layout.inset = full ? 0 : 8;
    layout.cardRadius = full ? 0 : 10;
    double cardTop = layout.wall == Wall::band ? bandHeight : layout.inset;
    double cardLeft = layout.wallWidth + (layout.wallWidth == 0 ? layout.inset : 0);
    double cardWidth = width - cardLeft - layout.inset;
    double cardHeight = height - cardTop - layout.inset;
    if (inputs.threadsPanelOpen) {
        double wanted = std::min(maxPanelWidth, std::max(minPanelWidth, inputs.threadsPanelWidth));
        double beside = cardWidth - wanted - 8;
        if (beside >= minimumCardWithPanel) {
            layout.panel = Rect{cardLeft + beside + 8, cardTop, wanted, cardHeight};
            cardWidth = beside;
        } else {
            double panelWidth = std::min(cardWidth, wanted);
            layout.panel = Rect{cardLeft + cardWidth - panelWidth, cardTop, panelWidth, cardHeight};
            layout.panelOverlaysCard = true;
        }
    }
    layout.card = Rect{cardLeft, cardTop, std::max(0.0, cardWidth), std::max(0.0, cardHeight)};

    layout.trafficLightOrigin = lightsOrigin(layout);
    layout.stripLeadingInset = layout.wall == Wall::hidden && !full ? lightsClearance - layout.inset : 0;
    layout.trayCollapsed = height < shortBelow;
    layout.cardHasStrip = layout.wall != Wall::band && !layout.chromeHidden;
    return layout;
}

double WindowLayout::snapWallWidth(double width) {
    double clamped = std::min(maxWallWidth, std::max(minWallWidth, width));
    for (double snap : wallSnaps) {
        if (std::abs(snap - clamped) <= snapZone) return snap;
    }
    return clamped;
}

double WindowLayout::snapPanelWidth(double width) {
    double clamped = std::min(maxPanelWidth, std::max(minPanelWidth, width));
    return std::abs(clamped - panelWidth) <= snapZone ? panelWidth : clamped;
}

int WindowLayout::slimPinSlots(double plateWidth) {
    int slots = static_cast<int>(std::floor((plateWidth - 8 - 28 - 4 - slimPinsX + 4) / 30));
    return std::clamp(slots, 1, 4);
}

bool WindowLayout::revealsChrome(Point point, bool revealed) const {
    if (!inputs.fullScreen) return false;
    if (!revealed) return point.y <= 1;
    double bars = card.y + (cardHasStrip ? stripHeight : 0);
    return point.y <= bars + 8 || point.x <= wallWidth;
}

Rect WindowLayout::composerNote(double strip) const {
    double width = std::max(std::min(card.width - 64, 740.0), std::min(card.width - 16, 560.0));
    double top = cardHasStrip ? strip + 44 : 44;
    return Rect{(card.width - width) / 2, top, width, 0};
}

}  // namespace vesk
