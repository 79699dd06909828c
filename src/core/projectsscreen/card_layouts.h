#pragma once
// The list's three layouts as arithmetic: a grid of equal columns, justified rows that follow each
// card's wanted width, and wrapping rows of pills at their natural size. Each answers every item's
// top-left corner and proposed size within a given width, and the height all rows take.

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "core/base/geometry.h"

namespace vesk::card_layouts {

// The width measured for when none is proposed.
constexpr double kUnspecifiedWidth = 960;
// A card's wanted width in justified rows when it sets none.
constexpr double kDefaultPreferredWidth = 200;

// An item's top-left corner and proposed size.
using Placement = Rect;
using Size = vesk::Size;
struct Placed {
    std::vector<Placement> items;
    double height = 0;
};

inline double widthOf(std::optional<double> proposed) { return proposed.value_or(kUnspecifiedWidth); }

// Columns at least `minimumWidth` wide (one when even that does not fit, or the width is not finite).
int gridColumns(double width, double minimumWidth, double spacing);
double gridColumnWidth(double width, double minimumWidth, double spacing);
// `heightAt(i, columnWidth)` measures item i in a column; each item gets its row's tallest height.
Placed grid(double width, double minimumWidth, double spacing, std::size_t count,
            const std::function<double(std::size_t, double)>& heightAt);

// Items in rows by their wanted widths; an item wider than the width has a row of its own.
std::vector<std::vector<std::size_t>> justifiedRows(const std::vector<double>& preferred, double width, double spacing);
// Every row stretched or shrunk to span the width; heights are the items' natural heights.
Placed justified(double width, double spacing, const std::vector<double>& preferred,
                 const std::vector<double>& naturalHeights);

// Items at their natural size, left to right, wrapping when the next would pass the width.
Placed flow(double width, double spacing, const std::vector<Size>& natural);

}  // namespace vesk::card_layouts
