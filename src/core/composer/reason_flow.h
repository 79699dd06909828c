#pragma once
// A sentence whose backtick spans are code, laid out two ways: as one text with code runs
// (`ReasonText`) and as separate word and code tokens broken into lines (`ReasonFlow`,
// `FlowLayout`). Both keep the last two words on one line. Pure.

#include <string>
#include <string_view>
#include <vector>

namespace vesk {

namespace ReasonText {

struct Run {
    std::string text;
    bool isCode = false;
    bool operator==(const Run&) const = default;
};

// The last space made a no-break space, then plain and code runs; a code run is framed by thin spaces.
std::vector<Run> runs(std::string_view reason);
// The sentence without its backticks, as read aloud.
std::string spoken(std::string_view reason);

}  // namespace ReasonText

namespace ReasonFlow {

struct Token {
    int id = 0;
    std::string text;
    bool isCode = false;
    bool gapBefore = false;
    bool operator==(const Token&) const = default;
};

std::vector<Token> tokens(std::string_view reason);

}  // namespace ReasonFlow

namespace FlowLayout {

struct Item {
    double width = 0;
    double height = 0;
    bool gapBefore = true;
};

struct Entry {
    int index = 0;
    double x = 0;
    double width = 0;
    double height = 0;
    bool operator==(const Entry&) const = default;
};
using Line = std::vector<Entry>;

// Items in order, each at its ideal size; an item that would end past `width` starts a new line.
std::vector<Line> lines(const std::vector<Item>& items, double width, double gap);

struct Fit {
    double width = 0;
    double height = 0;
    bool operator==(const Fit&) const = default;
};
// The widest line (never more than a proposed width) by the number of lines times the line height.
Fit size(const std::vector<Item>& items, double proposedWidth, double gap, double lineHeight);

}  // namespace FlowLayout
}  // namespace vesk
