#pragma once
// Where the start page puts its cards (one, two or three columns of fixed proportions, shortest
// column first, one lit card in a column of its own) and how the facts line wraps its items.

#include <functional>
#include <vector>

#include "core/base/geometry.h"

namespace vesk {

enum class StartCardSize { large, medium, small };

struct SalonRole {
    enum class Kind { card, lit, wide };
    Kind kind = Kind::card;
    StartCardSize size = StartCardSize::medium;  // for cards only

    static SalonRole card(StartCardSize size) { return {Kind::card, size}; }
    static SalonRole lit() { return {Kind::lit}; }
    static SalonRole wide() { return {Kind::wide}; }
    bool operator==(const SalonRole& other) const {
        return kind == other.kind && (kind != Kind::card || size == other.size);
    }
};

using SalonFrame = Rect;

struct SalonLayout {
    static constexpr double largeHeight = 440;
    static constexpr double mediumHeight = 213;
    static constexpr double smallHeight = 146;
    static constexpr double threeColumnsFrom = 900;
    static constexpr double twoColumnsFrom = 640;
    static constexpr double spacingDefault = 14;
    // The width sized for when none is proposed.
    static constexpr double idealWidth = 952;

    using NaturalHeight = std::function<double(int index, double width)>;

    static std::vector<double> columnWidths(double width, double spacing);
    static std::vector<SalonFrame> frames(double width, const std::vector<SalonRole>& roles, double spacing,
                                          const NaturalHeight& naturalHeight);
    // The lowest bottom edge of the frames; 0 without any.
    static double height(const std::vector<SalonFrame>& frames);
};

struct FactsFlowRow {
    using Size = vesk::Size;
    struct Row {
        std::vector<int> indices;
        double width = 0;
        double height = 0;
        bool operator==(const Row&) const = default;
    };
    using Placed = Point;

    // Lines for the available width; an item wider than it still gets a line of its own.
    static std::vector<Row> arrange(double width, const std::vector<Size>& items, double spacing);
    // The size of those lines: the widest (capped at `width`) by their heights and line gaps.
    static Size size(const std::vector<Row>& rows, double width, double lineSpacing);
    // Top-left corners of the items, each centred vertically in its line.
    static std::vector<Placed> place(const std::vector<Row>& rows, const std::vector<Size>& items, double spacing,
                                     double lineSpacing);
};

}  // namespace vesk
