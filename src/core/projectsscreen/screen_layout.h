#pragma once
// The arithmetic of the projects screen: header and content geometry, the notice it shows above
// the map, and the sizes of the header's controls. Pure functions; lengths in points.

#include <optional>

#include "core/areas/project_areas_model.h"

namespace vesk::projects_screen {

constexpr double kComposerBand = 129;
constexpr double kRailGap = 19;
constexpr double kNoticeHeight = 60;
constexpr double kNoMatchHeight = 44;
constexpr double kSideInset = 28;

// A size scaled by the text-scale factor: unchanged at 1, else rounded to the nearest half point.
double scaled(double size, double factor);
// Rounds to the nearest half point, halves away from zero.
double roundedToHalf(double value);

// The header's height: title and status rows plus padding (84 at factor 1).
double headerHeight(double factor);

struct ContentInputs {
    double factor = 1;
    double composerHeight = kComposerBand;
    bool listMode = false;
    bool noticeShown = false;
    bool noMatches = false;  // a query is active and matches nothing
};
// Where the map or the list starts below the header and composer band.
double contentTop(const ContentInputs& inputs);

// The leading inset the title clears: room for window controls that sit over the view's corner.
// `controlsRoom` is the width the window layout keeps for leading controls (none: 96 pt).
double titleInset(double viewLeft, double viewTop, bool fullScreen, std::optional<double> controlsRoom = std::nullopt);

// A width that is never negative, e.g. the composer note's W − 56.
inline double nonNegative(double value) { return value < 0 ? 0 : value; }

// What the notice under the composer says.
struct NoticeKind {
    enum class Kind { arranging, blocked, failed, signIn };
    Kind kind = Kind::arranging;
    int count = 0;
    bool operator==(const NoticeKind&) const = default;
};
struct NoticeInputs {
    bool hasAreas = false;
    std::size_t mapProjects = 0;
    ProjectAreasModel::Activity activity;
    std::optional<ProjectAreasModel::Failure> failure;
    std::size_t blockedProjects = 0;
};
std::optional<NoticeKind> noticeKind(const NoticeInputs& inputs);

// The find field's width in the header: none at 640 pt or narrower, 150 up to 860, else 212.
std::optional<double> findFieldWidth(double screenWidth);
// Whether the map/list switch shows its option titles beside their icons.
bool showsModeTitles(double screenWidth);

// The zoom as a whole percentage, halves away from zero: "86%" for 0.855.
std::string zoomPercent(double zoom);

}  // namespace vesk::projects_screen
