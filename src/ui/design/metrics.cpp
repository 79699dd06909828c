/*
 * Works out shadow layers for an elevation, writes them as CSS, and evaluates animations over
 * time. The layers are picked by level, wall and darkness and listed bottom first, and the CSS
 * writer walks that list backwards. The settling time of a spring is found by sampling the same
 * progress function that drives it, so the two agree.
 */
#include "ui/design/metrics.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "ui/design/css_text.h"
#include "ui/design/timing_curve.h"

namespace vesk {
namespace vesk_elevation {
namespace {

// No offset, no blur and a spread of 0.5: the shape that VeskShadow::isRing recognises.
VeskShadow ring(std::uint32_t rgb, double alpha) { return {VeskRGBA::hex(rgb, alpha), 0, 0, 0, 0.5}; }
VeskShadow cast(std::uint32_t rgb, double alpha, double y, double blur) { return {VeskRGBA::hex(rgb, alpha), 0, y, blur}; }

// The e1 level ignores `shade`, so its caller passes 0; levels not listed here get no layers.
std::vector<VeskShadow> lightPaper(VeskElevation level, std::uint32_t ink, std::uint32_t shade) {
    switch (level) {
    case VeskElevation::e1: return {ring(ink, 0.09), cast(ink, 0.06, 1, 2)};
    case VeskElevation::cardOnWall: return {ring(ink, 0.16), cast(shade, 0.12, 8, 24), cast(shade, 0.08, 1, 3)};
    case VeskElevation::hung: return {ring(ink, 0.28), cast(shade, 0.18, 8, 22), cast(shade, 0.12, 1, 3)};
    default: return {};
    }
}

}  // namespace

std::vector<VeskShadow> shadows(VeskElevation level, const VeskAppearance& appearance) {
    const bool linen = appearance.wall == VeskWall::linen, dark = appearance.dark;
    switch (level) {
    case VeskElevation::e0: return {};
    case VeskElevation::label: return {cast(0x000000, 0.2, 1, 0), cast(0x000000, 0.18, 1, 3)};
    case VeskElevation::e1:
        // Darkness is tested before the wall here and after it for the wall levels: dark linen
        // gets this pair at e1 but light shadows at cardOnWall.
        if (dark) return {ring(0xE6EBF1, 0.07), cast(0x000000, 0.3, 1, 2)};
        return lightPaper(level, linen ? 0x221D16 : 0x111A27, 0);
    case VeskElevation::cardOnWall:
    case VeskElevation::hung:
        // The linen wall stays light, so its wall levels keep their light shadows.
        if (linen) return lightPaper(level, 0x221D16, 0x3C2C14);
        if (!dark) return lightPaper(level, 0x111A27, 0x0F1A2D);
        if (level == VeskElevation::cardOnWall) {
            // The middle layer is inset and moved down half a point, which leaves a pale line
            // inside the top edge.
            return {ring(0x000000, 0.6), {VeskRGBA::hex(0xD6E8FF, 0.08), 0, 0.5, 0, 0, true}, cast(0x000000, 0.45, 12, 34)};
        }
        return {ring(0x000000, 0.42), cast(0x000000, 0.26, 10, 24), cast(0x000000, 0.16, 2, 5)};
    case VeskElevation::e3:
        if (dark) return {ring(0xE6EBF1, 0.13), cast(0x000000, 0.55, 18, 48), cast(0x000000, 0.3, 3, 10)};
        if (linen) return {ring(0x221D16, 0.14), cast(0x1C140A, 0.24, 18, 48), cast(0x1C140A, 0.1, 3, 10)};
        return {ring(0x111A27, 0.14), cast(0x0F1A2D, 0.24, 18, 48), cast(0x0F1A2D, 0.1, 3, 10)};
    }
    return {};
}

std::string css(VeskElevation level, const VeskAppearance& appearance) {
    auto layers = shadows(level, appearance);
    if (layers.empty()) return "none";
    std::string out;
    // CSS paints the first shadow on top; our layers are listed bottom first.
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        if (!out.empty()) out += ", ";
        if (it->inset) out += "inset ";
        out += css::number(it->x) + "px " + css::number(it->y) + "px " + css::number(it->blur) + "px " +
               css::number(it->spread) + "px " + css::colour(it->color);
    }
    return out;
}

}  // namespace vesk_elevation

double VeskAnimation::progress(double t) const {
    if (t <= 0) return 0;
    if (curve != Curve::spring) {
        // This also keeps a duration of 0 from reaching the division below.
        if (t >= duration) return 1;
        double x = t / duration;
        switch (curve) {
        case Curve::easeIn: return TimingCurve{0.42, 0, 1, 1}.at(x);
        case Curve::easeOut: return TimingCurve{0, 0, 0.58, 1}.at(x);
        default: return TimingCurve{0.42, 0, 0.58, 1}.at(x);
        }
    }
    // A unit-mass spring whose undamped period is `response`.
    const double omega = 2 * std::numbers::pi / response;
    const double zeta = damping;
    // The general form divides by omegaD, which is 0 at a damping of 1 and not a number above it.
    if (zeta >= 1) return 1 - (1 + omega * t) * std::exp(-omega * t);
    const double omegaD = omega * std::sqrt(1 - zeta * zeta);
    const double envelope = std::exp(-zeta * omega * t);
    // With response 0.22 and damping 0.7, omegaD is about 20.4, so progress peaks near 1.046 at
    // 0.154 s before it falls back to 1.
    return 1 - envelope * (std::cos(omegaD * t) + zeta * omega / omegaD * std::sin(omegaD * t));
}

double VeskAnimation::settlingTime() const {
    if (curve != Curve::spring) return duration;
    // Stepping a spring to its rest is slow and the springs are few: each is worked out once.
    struct Settled {
        double response, damping, time;
    };
    // One list per thread, so no lock is needed.
    thread_local std::vector<Settled> known;
    for (const Settled& each : known)
        if (each.response == response && each.damping == damping) return each.time;
    const double step = 1.0 / 240;
    double lastOutside = 0;
    // The last sample more than 0.001 off target is remembered, and 0.1 s without another ends the
    // search. A spring that merely crosses the target is therefore not taken as resting.
    for (double t = 0; t < 10; t += step) {
        if (std::abs(1 - progress(t)) > 0.001) lastOutside = t;
        else if (t - lastOutside > 0.1) break;
    }
    // Once 64 pairs are known, a new one is worked out at each call.
    if (known.size() < 64) known.push_back({response, damping, lastOutside + step});
    return lastOutside + step;
}

}  // namespace vesk
