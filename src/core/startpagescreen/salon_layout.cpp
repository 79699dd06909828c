/*
 * Turns a width and a list of card roles into frames, and separately breaks a row of measured
 * items into lines. frames takes its columns from columnWidths, keeps a running bottom edge per
 * column and drops each card into the shortest one, asking the caller's naturalHeight how tall the
 * card wants to be at that width. The flow half runs in steps: arrange makes the lines, then size
 * and place read them, and they need the same items and spacing to agree.
 */
#include "core/startpagescreen/salon_layout.h"

#include <algorithm>
#include <cmath>

namespace vesk {
namespace {

double minimumHeight(const SalonRole& role, int columns) {
    switch (role.kind) {
        case SalonRole::Kind::card:
            switch (role.size) {
                case StartCardSize::large:
                    return SalonLayout::largeHeight;
                case StartCardSize::medium:
                    return SalonLayout::mediumHeight;
                case StartCardSize::small:
                    break;
            }
            return SalonLayout::smallHeight;
        case SalonRole::Kind::lit:
            // Comes to 440 + 14 + 146 = 600. frames gets here only for a further lit role in three
            // columns, since it sizes the first one after all the others.
            if (columns == 3) return SalonLayout::largeHeight + SalonLayout::spacingDefault + SalonLayout::smallHeight;
            return SalonLayout::smallHeight;
        case SalonRole::Kind::wide:
            break;
    }
    return SalonLayout::smallHeight;
}

}  // namespace

std::vector<double> SalonLayout::columnWidths(double width, double spacing) {
    // At width 952 and spacing 14, inner is 924, which splits into 384, 264 and a remaining 276.
    if (width >= threeColumnsFrom) {
        const double inner = width - 2 * spacing;
        const double first = std::round(inner * 32 / 77);
        const double second = std::round(inner * 22 / 77);
        // The third takes the rest, so rounding never overruns the width.
        return {first, second, inner - first - second};
    }
    if (width >= twoColumnsFrom) {
        const double first = std::round((width - spacing) * 0.58);
        return {first, width - spacing - first};
    }
    return {width};
}

std::vector<SalonFrame> SalonLayout::frames(double width, const std::vector<SalonRole>& roles, double spacing,
                                            const NaturalHeight& naturalHeight) {
    const auto w = columnWidths(width, spacing);
    const int n = static_cast<int>(w.size());
    std::vector<double> x(n, 0), y(n, 0);
    for (int i = 1; i < n; ++i) x[i] = x[i - 1] + w[i - 1] + spacing;
    std::vector<SalonFrame> frames(roles.size());

    const int count = static_cast<int>(roles.size());
    int lit = -1;
    for (int i = 0; i < count && lit < 0; ++i)
        if (roles[i].kind == SalonRole::Kind::lit) lit = i;
    std::vector<int> order;
    for (int i = 0; i < count; ++i)
        if (i != lit) order.push_back(i);
    // With two columns the lit card goes first, while the last column is still empty, and so sits
    // at its top. With one column it comes second, or first when it is alone.
    if (lit >= 0) {
        if (n == 2) order.insert(order.begin(), lit);
        if (n == 1) order.insert(order.begin() + std::min<std::size_t>(1, order.size()), lit);
    }
    // In three columns a lit card keeps the third for itself, so the others choose among the first
    // two.
    const int open = n == 3 && lit >= 0 ? 2 : n;

    for (int child : order) {
        const auto& role = roles[child];
        if (role.kind == SalonRole::Kind::wide && n == 3) {
            // Starts below the longer of the first two columns and then levels both, so later
            // cards cannot overlap it; a gap may stay above it in the shorter column.
            const double top = std::max(y[0], y[1]);
            const double span = x[1] + w[1] - x[0];
            const double height = std::max(smallHeight, naturalHeight(child, span));
            frames[child] = {x[0], top, span, height};
            y[0] = y[1] = top + height + spacing;
        } else if (role.kind == SalonRole::Kind::lit && n < 3) {
            const int c = n - 1;
            const double height = std::max(smallHeight, naturalHeight(child, w[c]));
            frames[child] = {x[c], y[c], w[c], height};
            y[c] += height + spacing;
        } else {
            // A column must be more than 0.5 shorter to win over one further left, so rounding
            // noise does not move cards: bottoms of 454 and 453.8 keep the left column.
            int h = 0;
            for (int j = 1; j < open; ++j)
                if (y[j] < y[h] - 0.5) h = j;
            const double height = std::max(minimumHeight(role, n), naturalHeight(child, w[h]));
            frames[child] = {x[h], y[h], w[h], height};
            y[h] += height + spacing;
        }
    }
    // Runs last because it needs the final bottoms of the other columns. Each bottom includes a
    // trailing gap, which is taken off so that the lit card ends level with the longest column;
    // with no other cards, the clamp turns -14 into 0.
    if (lit >= 0 && n == 3) {
        const double reach = std::max(0.0, std::max(y[0], y[1]) - spacing);
        frames[lit] = {x[2], 0, w[2], std::max({smallHeight, naturalHeight(lit, w[2]), reach})};
    }
    return frames;
}

double SalonLayout::height(const std::vector<SalonFrame>& frames) {
    double bottom = 0;
    for (const auto& frame : frames) bottom = std::max(bottom, frame.y + frame.height);
    return bottom;
}

std::vector<FactsFlowRow::Row> FactsFlowRow::arrange(double width, const std::vector<Size>& items, double spacing) {
    // Starting with one empty line keeps rows.back() valid; the erase at the end drops it when
    // there are no items. For width 100 and spacing 10, items of 40, 40 and 30 fill one line to
    // 90, and the third would reach 130, so it wraps.
    std::vector<Row> rows(1);
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const auto [a, b] = items[i];
        auto& line = rows.back();
        if (!line.indices.empty() && line.width + spacing + a > width) {
            rows.push_back({{i}, a, b});
            continue;
        }
        line.width = line.indices.empty() ? a : line.width + spacing + a;
        line.height = std::max(line.height, b);
        line.indices.push_back(i);
    }
    std::erase_if(rows, [](const Row& row) { return row.indices.empty(); });
    return rows;
}

FactsFlowRow::Size FactsFlowRow::size(const std::vector<Row>& rows, double width, double lineSpacing) {
    Size size;
    for (const auto& row : rows) {
        size.width = std::max(size.width, row.width);
        size.height += row.height;
    }
    size.width = std::min(size.width, width);
    // The check for empty rows matters because size() - 1 is unsigned and would wrap to a huge
    // number.
    if (!rows.empty()) size.height += lineSpacing * static_cast<double>(rows.size() - 1);
    return size;
}

std::vector<FactsFlowRow::Placed> FactsFlowRow::place(const std::vector<Row>& rows, const std::vector<Size>& items,
                                                      double spacing, double lineSpacing) {
    // Results are stored by item index and not by line order, so placed lines up with items. A
    // 12-high item in a 20-high line is moved down by 4.
    std::vector<Placed> placed(items.size());
    double y = 0;
    for (const auto& row : rows) {
        double x = 0;
        for (int i : row.indices) {
            placed[i] = {x, y + (row.height - items[i].height) / 2};
            x += items[i].width + spacing;
        }
        y += row.height + lineSpacing;
    }
    return placed;
}

}  // namespace vesk
