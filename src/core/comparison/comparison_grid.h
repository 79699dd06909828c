#pragma once
// The comparison table's geometry and keyboard cursor: column widths, the placeholder bars, when
// the right edge fades, where a requested column scrolls to, and arrow-key moves between cells.

#include <optional>
#include <string>

namespace vesk {

struct ComparisonGrid {
    struct Position {
        int row = 0;
        int column = 0;
        auto operator<=>(const Position&) const = default;
    };
    enum class Direction { up, down, left, right };

    int rows = 0;
    int columns = 0;

    static constexpr double kLabelWidth = 112;
    static constexpr double kCellWidth = 132;
    static constexpr double kHeaderHeight = 48;
    static constexpr double kRowHeight = 34;  // a placeholder row, and a row not yet measured
    static constexpr double kFadeWidth = 18;

    // The next cursor: none for an empty grid, (0, 0) without one, else one step, clamped.
    static std::optional<Position> move(std::optional<Position> position, Direction direction, ComparisonGrid grid);

    // Every column's width in a table `tableWidth` wide: an equal share beside the label column,
    // never below the narrowest column.
    static double columnWidth(double tableWidth, int columns);
    // Whether more content lies to the right of what is visible.
    static bool fades(double contentWidth, double scroll, double viewport);
    // The scroll offset that puts column `column`'s trailing edge at the visible area's trailing
    // edge, within 0 … `maxScroll`.
    static double revealOffset(int column, double width, double viewport, double maxScroll);

    // Placeholder row n: the label bar's width, and the share of a column's bar for a tab ref.
    static double labelBarWidth(int n);
    static double barFraction(const std::string& ref, int n);
};

}  // namespace vesk
