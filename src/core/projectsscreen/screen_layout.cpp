/*
 * Derives the projects screen's measures and its notice from plain inputs. Sizes that follow the
 * scale factor are rounded to half units, and contentTop() stacks the header, the composer band
 * and any notice to find where the content begins. The remaining functions pick by thresholds on
 * position or width, or by a fixed order of precedence.
 */
#include "core/projectsscreen/screen_layout.h"

#include <algorithm>
#include <cmath>

namespace vesk::projects_screen {

// Doubles, rounds and halves: 24.3 becomes 48.6, then 49, then 24.5.
double roundedToHalf(double value) { return std::round(value * 2) / 2; }

double scaled(double size, double factor) { return factor == 1 ? size : roundedToHalf(size * factor); }

// Each part is rounded by itself before adding; the 28 does not scale. Factor 1 gives 84, factor
// 1.1 gives 24 + 37.5 + 28 = 89.5.
double headerHeight(double factor) { return roundedToHalf(22 * factor) + roundedToHalf(34 * factor) + 28; }

double contentTop(const ContentInputs& inputs) {
    double top = headerHeight(inputs.factor) + std::max(inputs.composerHeight, kComposerBand) + kRailGap;
    if (inputs.listMode) return top;
    // Only one extra height is added; a notice wins over the no-match line, and list mode adds
    // neither.
    if (inputs.noticeShown) return top + kNoticeHeight;
    if (inputs.noMatches) return top + kNoMatchHeight;
    return top;
}

double titleInset(double viewLeft, double viewTop, bool fullScreen, std::optional<double> controlsRoom) {
    bool underControls = !fullScreen && viewLeft < 90 && viewTop < 44;
    if (!underControls) return kSideInset;
    // The room is measured from the window's left edge, so the view's own offset is taken off: 96
    // - 20 = 76, but not less than the side inset.
    return std::max(controlsRoom.value_or(96) - viewLeft, kSideInset);
}

std::optional<NoticeKind> noticeKind(const NoticeInputs& inputs) {
    using Activity = ProjectAreasModel::Activity;
    // Order is precedence: arranging hides a failure, and either hides blocked projects. Once
    // there are areas, only the blocked notice remains possible.
    if (!inputs.hasAreas && inputs.mapProjects >= ProjectAreasModel::kFirstRunProjects &&
        inputs.activity.kind == Activity::Kind::arranging) {
        return NoticeKind{NoticeKind::Kind::arranging, inputs.activity.count};
    }
    // A run the user asked for with fewer projects fails where they can see it too.
    if (!inputs.hasAreas && inputs.failure &&
        (inputs.mapProjects >= ProjectAreasModel::kFirstRunProjects ||
         inputs.failure->reason == ProjectAreasModel::Reason::manual)) {
        return NoticeKind{inputs.failure->needsSignIn ? NoticeKind::Kind::signIn : NoticeKind::Kind::failed, 0};
    }
    if (inputs.blockedProjects > 0) return NoticeKind{NoticeKind::Kind::blocked, static_cast<int>(inputs.blockedProjects)};
    return std::nullopt;
}

std::optional<double> findFieldWidth(double screenWidth) {
    if (screenWidth <= 640) return std::nullopt;
    // Both limits belong to the narrower case: 640 shows no field, 860 still gets 150.
    return screenWidth > 860 ? 212.0 : 150.0;
}

bool showsModeTitles(double screenWidth) { return screenWidth > 860; }

std::string zoomPercent(double zoom) { return std::to_string(static_cast<long long>(std::round(zoom * 100))) + "%"; }

}  // namespace vesk::projects_screen
