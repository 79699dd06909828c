/*
 * Computes the table's cursor moves and measurements from its arguments alone, keeping no state
 * between calls.
 */
#include "core/comparison/comparison_grid.h"

#include <algorithm>

#include <glib.h>

namespace vesk {

std::optional<ComparisonGrid::Position> ComparisonGrid::move(std::optional<Position> position, Direction direction,
                                                             ComparisonGrid grid) {
    // Has to come before the clamp, whose upper bound would be -1 for an empty grid.
    if (grid.rows < 1 || grid.columns < 1) return std::nullopt;
    if (!position) return Position{0, 0};
    Position next = *position;
    switch (direction) {
        case Direction::up: --next.row; break;
        case Direction::down: ++next.row; break;
        case Direction::left: --next.column; break;
        case Direction::right: ++next.column; break;
    }
    // Also brings a cursor left over from a larger grid back inside.
    next.row = std::clamp(next.row, 0, grid.rows - 1);
    next.column = std::clamp(next.column, 0, grid.columns - 1);
    return next;
}

double ComparisonGrid::columnWidth(double tableWidth, int columns) {
    // A table 640 wide gives three columns 176 each and four columns 132; with more, the minimum
    // holds and the content outgrows the table.
    return std::max(kCellWidth, (tableWidth - kLabelWidth) / std::max(1, columns));
}

bool ComparisonGrid::fades(double contentWidth, double scroll, double viewport) {
    return contentWidth - scroll > viewport + 1;
}

double ComparisonGrid::revealOffset(int column, double width, double viewport, double maxScroll) {
    // Column 2 at width 132 ends at 508, so a viewport of 400 scrolls to 108.
    const double trailing = kLabelWidth + width * (column + 1);
    return std::clamp(trailing - viewport, 0.0, std::max(0.0, maxScroll));
}

double ComparisonGrid::labelBarWidth(int n) {
    static constexpr double widths[] = {54, 70, 46, 62};
    // The second modulo keeps the index in range for negative n: -1 gives 3.
    return widths[((n % 4) + 4) % 4];
}

double ComparisonGrid::barFraction(const std::string& ref, int n) {
    static constexpr double fractions[] = {0.7, 0.5, 0.62, 0.44};
    const long characters = g_utf8_strlen(ref.c_str(), static_cast<gssize>(ref.size()));
    return fractions[(((characters + n) % 4) + 4) % 4];
}

}  // namespace vesk
