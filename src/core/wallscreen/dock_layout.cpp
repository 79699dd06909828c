#include "core/wallscreen/dock_layout.h"

#include <algorithm>
#include <cmath>

#include "core/wording/numbers.h"

namespace vesk {
namespace {

struct Candidate {
    double padding, iconGap;
    bool icon, count;
};

constexpr Candidate kCandidates[] = {
    {10, 8, true, true}, {8, 6, true, true},  {6, 5, true, true},   {10, 8, true, false},
    {8, 6, true, false}, {6, 5, true, false}, {8, 6, false, false},
};

}  // namespace

double DockLayout::scaled(double size, double factor) {
    if (factor == 1) return size;
    return std::floor(2 * factor * size + 0.5) / 2;
}

DockLayout DockLayout::make(double width, std::optional<int> count, const Context& context) {
    const double f = context.textScale;
    const double labelPt = scaled(labelSize, f);
    const double lp = std::ceil(context.measure.label("Projects", labelPt));
    const double lh = std::ceil(context.measure.label("History", labelPt));
    const bool hasCount = count && *count >= 1;
    const double lc =
        hasCount ? std::ceil(context.measure.count(vesk_number::whole(*count, context.locale), scaled(countSize, f)))
                 : 0;
    const double available = std::max(width - spacing, 0.0), half = available / 2;

    for (const Candidate& candidate : kCandidates) {
        if (candidate.count && !hasCount) continue;
        const double icon = candidate.icon ? candidate.iconGap + scaled(iconWidth, f) : 0;
        const double wh = std::ceil(lh + 2 * candidate.padding + icon);
        const double wp = std::ceil(lp + 2 * candidate.padding + icon + (candidate.count ? lc + countGap : 0));
        if (wp + wh > available) continue;
        DockLayout layout;
        layout.padding = candidate.padding;
        layout.iconGap = candidate.iconGap;
        double projectsWidth = half, historyWidth = half;
        if (std::max(wp, wh) > half) {
            const double extra = (available - wp - wh) / 2;
            projectsWidth = wp + extra;
            historyWidth = wh + extra;
        }
        layout.projects = {projectsWidth, candidate.icon, candidate.count};
        layout.history = {historyWidth, candidate.icon, false};
        return layout;
    }
    DockLayout fallback;
    fallback.projects = {half, false, false};
    fallback.history = {half, false, false};
    return fallback;
}

}  // namespace vesk
