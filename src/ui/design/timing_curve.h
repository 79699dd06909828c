#pragma once
// A cubic Bézier timing curve from (0, 0) to (1, 1) through two control points.

#include <algorithm>
#include <cmath>

namespace vesk {

struct TimingCurve {
    double x1 = 0, y1 = 0, x2 = 1, y2 = 1;

    // The progress at `x`, the fraction of the time gone (0 to 1); Newton steps solve for the curve's
    // parameter.
    double at(double x) const {
        if (x <= 0) return 0;
        if (x >= 1) return 1;
        auto along = [](double a, double b, double t) { return 3 * a * t * (1 - t) * (1 - t) + 3 * b * t * t * (1 - t) + t * t * t; };
        auto slope = [](double a, double b, double t) {
            return 3 * a * (1 - t) * (1 - t) + 6 * (b - a) * t * (1 - t) + 3 * (1 - b) * t * t;
        };
        double t = x;
        for (int i = 0; i < 8; ++i) {
            double d = slope(x1, x2, t);
            if (std::abs(d) < 1e-6) break;
            t = std::clamp(t - (along(x1, x2, t) - x) / d, 0.0, 1.0);
        }
        return along(y1, y2, t);
    }
};

}  // namespace vesk
