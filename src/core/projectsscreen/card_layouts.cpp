/*
 * Computes card positions by plain arithmetic, walking the items in index order and building one
 * row at a time. The grid and the justified layout share a pattern: a first pass over a row finds
 * its tallest height, a second places the items with it. Justified layout first asks for the row
 * split and then stretches those rows, while flow decides its wraps as it places. No state is kept
 * between calls.
 */
#include "core/projectsscreen/card_layouts.h"

#include <algorithm>
#include <cmath>

namespace vesk::card_layouts {

int gridColumns(double width, double minimumWidth, double spacing) {
    if (!std::isfinite(width)) return 1;
    // One spacing is added to the width because n columns have only n - 1 gaps. With width 960,
    // minimum 200 and spacing 10 this is 970 / 210 = 4.6, so 4 columns.
    double columns = std::trunc((width + spacing) / (minimumWidth + spacing));
    // Never below 1, which grid() needs: its row loop advances by this number.
    return columns < 1 ? 1 : static_cast<int>(columns);
}

double gridColumnWidth(double width, double minimumWidth, double spacing) {
    if (!std::isfinite(width)) return minimumWidth;
    int columns = gridColumns(width, minimumWidth, spacing);
    // Shares out what the gaps leave: (960 - 3 × 10) / 4 = 232.5. A single column takes the whole
    // width, even one below the minimum.
    return (width - (columns - 1) * spacing) / columns;
}

Placed grid(double width, double minimumWidth, double spacing, std::size_t count,
            const std::function<double(std::size_t, double)>& heightAt) {
    Placed placed;
    std::size_t columns = static_cast<std::size_t>(gridColumns(width, minimumWidth, spacing));
    double columnWidth = gridColumnWidth(width, minimumWidth, spacing);
    double y = 0;
    for (std::size_t start = 0; start < count; start += columns) {
        std::size_t end = std::min(start + columns, count);
        double rowHeight = 0;
        for (std::size_t i = start; i < end; ++i) rowHeight = std::max(rowHeight, heightAt(i, columnWidth));
        for (std::size_t i = start; i < end; ++i) {
            placed.items.push_back({static_cast<double>(i - start) * (columnWidth + spacing), y, columnWidth, rowHeight});
        }
        // The gap is counted only between rows, so the height has no trailing spacing although y
        // already includes it.
        if (start > 0) placed.height += spacing;
        placed.height += rowHeight;
        y += rowHeight + spacing;
    }
    return placed;
}

std::vector<std::vector<std::size_t>> justifiedRows(const std::vector<double>& preferred, double width, double spacing) {
    std::vector<std::vector<std::size_t>> rows;
    std::vector<std::size_t> row;
    double x = 0;
    for (std::size_t i = 0; i < preferred.size(); ++i) {
        double p = preferred[i];
        if (row.empty()) {
            row.push_back(i);
            // x is the row's width so far, without a gap after its last item.
            x = p;
        } else if (x + spacing + p > width) {
            rows.push_back(std::move(row));
            // Assigning a new list also gives the moved-from row a known content again.
            row = {i};
            x = p;
        } else {
            row.push_back(i);
            x += spacing + p;
        }
    }
    if (!row.empty()) rows.push_back(std::move(row));
    return rows;
}

Placed justified(double width, double spacing, const std::vector<double>& preferred,
                 const std::vector<double>& naturalHeights) {
    Placed placed;
    // Sized up front because items are written by index; naturalHeights must have at least as many
    // entries as preferred.
    placed.items.resize(preferred.size());
    double y = 0;
    auto rows = justifiedRows(preferred, width, spacing);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto& row = rows[r];
        double available = width - static_cast<double>(row.size() - 1) * spacing;
        double sum = 0, rowHeight = 0;
        for (std::size_t i : row) {
            sum += preferred[i];
            rowHeight = std::max(rowHeight, naturalHeights[i]);
        }
        // Keeps the division away from zero when the wanted widths add up to less than 1.
        double divisor = sum < 1 ? 1 : sum;
        double x = 0;
        for (std::size_t i : row) {
            // Two cards wanting 200 in width 500 with spacing 10 share 490 and get 245 each.
            // Rounding per item can leave a row slightly off the width: three equal cards in 100
            // without spacing get 33 each, 99 in total.
            double itemWidth = std::round(available * preferred[i] / divisor);
            placed.items[i] = {x, y, itemWidth, rowHeight};
            x += itemWidth + spacing;
        }
        if (r > 0) placed.height += spacing;
        placed.height += rowHeight;
        y += rowHeight + spacing;
    }
    return placed;
}

Placed flow(double width, double spacing, const std::vector<Size>& natural) {
    Placed placed;
    double x = 0, y = 0, rowHeight = 0;
    for (const auto& item : natural) {
        // The x > 0 test keeps an item wider than the width from wrapping away from a row it would
        // start.
        if (x > 0 && x + item.width > width) {
            x = 0;
            y += rowHeight + spacing;
            rowHeight = 0;
        }
        placed.items.push_back({x, y, item.width, item.height});
        rowHeight = std::max(rowHeight, item.height);
        x += item.width + spacing;
    }
    placed.height = y + rowHeight;
    return placed;
}

}  // namespace vesk::card_layouts
