#pragma once
// Named corner radii, strokes, spacing, elevation shadows and animations, in points and seconds.

#include <array>
#include <string_view>
#include <vector>

#include "ui/design/vesk_color.h"

namespace vesk {

struct VeskSpace {
    static constexpr double startCardGap = 14;
};

struct VeskRadius {
    static constexpr double card = 10, control = 8, iconButton = 7, chip = 7, mapCard = 9, mapCardLit = 12,
                            launcher = 10, dockButton = 9, tray = 12, trayRow = 9, largeCard = 14, replyBox = 14,
                            composer = 16, composerDocked = 14, toast = 12, popover = 12;
};

struct VeskStroke {
    static constexpr double focus = 2, focusOffset = 2;
    static constexpr std::array<double, 2> routeDash{2, 5};
};

struct VeskShadow {
    VeskRGBA color;
    double x = 0, y = 0, blur = 0, spread = 0;
    bool inset = false;

    bool operator==(const VeskShadow&) const = default;
    // A hairline around the shape rather than a cast shadow.
    bool isRing() const { return x == 0 && y == 0 && blur == 0 && spread > 0; }
};

enum class VeskElevation { e0, e1, cardOnWall, hung, label, e3 };

namespace vesk_elevation {
// The layers of a level in drawing order; only dark and wall matter.
std::vector<VeskShadow> shadows(VeskElevation level, const VeskAppearance& appearance);
// The layers as a CSS box-shadow value ("none" for none); rings become spread shadows.
std::string css(VeskElevation level, const VeskAppearance& appearance);
}  // namespace vesk_elevation

// A named animation: a timing curve over a duration, or a spring (response, damping fraction).
struct VeskAnimation {
    enum class Curve { easeIn, easeOut, easeInOut, spring };
    Curve curve;
    double duration = 0;  // curves
    double response = 0;  // springs
    double damping = 1;

    bool operator==(const VeskAnimation&) const = default;

    // Progress (0 at the start, 1 at rest) `t` seconds in; springs may overshoot.
    double progress(double t) const;
    // When the animation has come to rest (springs: within 0.1% of the target and still).
    double settlingTime() const;
};

struct VeskMotion {
    using A = VeskAnimation;
    static constexpr A hoverIn{A::Curve::easeOut, 0.12}, hoverOut{A::Curve::easeOut, 0.18},
        press{A::Curve::easeOut, 0.08}, release{A::Curve::spring, 0, 0.22, 0.7},
        select{A::Curve::spring, 0, 0.16, 0.85}, disclose{A::Curve::spring, 0, 0.28, 0.88},
        summon{A::Curve::spring, 0, 0.26, 0.88}, dismiss{A::Curve::easeIn, 0.12},
        panel{A::Curve::spring, 0, 0.22, 0.85}, stamp{A::Curve::spring, 0, 0.24, 0.55},
        tidy{A::Curve::spring, 0, 0.42, 0.86}, settle{A::Curve::spring, 0, 0.3, 0.62},
        route{A::Curve::easeInOut, 0.38}, lift{A::Curve::spring, 0, 0.3, 0.8}, count{A::Curve::spring, 0, 0.2, 0.85},
        swap{A::Curve::easeInOut, 0.18}, fadeIn{A::Curve::easeOut, 0.18}, toastIn{A::Curve::spring, 0, 0.3, 0.9},
        toastOut{A::Curve::easeIn, 0.16}, mapMorph{A::Curve::spring, 0, 0.45, 0.86},
        land{A::Curve::spring, 0, 0.32, 0.78}, activityOn{A::Curve::easeOut, 0.5},
        activityOff{A::Curve::easeIn, 0.3}, glassIn{A::Curve::easeOut, 0.2}, reduced{A::Curve::easeInOut, 0.15};

    // `reduced` in place of any other animation under Reduce Motion.
    static const VeskAnimation& chosen(const VeskAnimation& animation, bool reduceMotion) {
        return reduceMotion ? reduced : animation;
    }
};

}  // namespace vesk
