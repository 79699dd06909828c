/*
 * Splits a sentence at its backticks and shapes the pieces as runs or tokens, then breaks measured
 * items into lines. pieces() is the shared base of runs() and tokens(): an odd index marks code,
 * so nothing may drop or reorder pieces before that test. FlowLayout knows sizes and gap flags but
 * no text, and size() calls lines() to measure its result. The functions keep no state between
 * calls.
 */
#include "core/composer/reason_flow.h"

#include <algorithm>
#include <limits>

#include <glib.h>

#include "core/text/split.h"

namespace vesk {
namespace {

constexpr const char* kNoBreakSpace = "\u00A0";
constexpr const char* kThinSpace = "\u2009";

// Empty pieces stay in to keep the parity: a text that opens with code gives an empty piece 0, so
// the code still lands on index 1. A backtick left open makes the rest code.
std::vector<std::string> pieces(std::string_view text) {
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == '`') {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

// Spaces, tabs and line breaks as GLib tells them.
bool isSpace(char32_t c) { return g_unichar_isspace(c); }

bool startsWithSpace(std::string_view text) {
    if (text.empty()) return false;
    gunichar first = g_utf8_get_char_validated(text.data(), static_cast<gssize>(text.size()));
    return first != static_cast<gunichar>(-1) && first != static_cast<gunichar>(-2) && isSpace(first);
}

}  // namespace

std::vector<ReasonText::Run> ReasonText::runs(std::string_view reason) {
    std::string text(reason);
    // Done before the split, so the join also holds where the last space stands beside or inside a
    // code span.
    if (auto last = text.rfind(' '); last != std::string::npos) text.replace(last, 1, kNoBreakSpace);
    std::vector<Run> out;
    auto parts = pieces(text);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].empty()) continue;
        if (i % 2 == 0) {
            out.push_back({parts[i], false});
        } else {
            out.push_back({std::string(kThinSpace) + parts[i] + kThinSpace, true});
        }
    }
    return out;
}

std::string ReasonText::spoken(std::string_view reason) {
    std::string out;
    for (char c : reason)
        if (c != '`') out += c;
    return out;
}

std::vector<ReasonFlow::Token> ReasonFlow::tokens(std::string_view reason) {
    std::vector<Token> out;
    auto parts = pieces(reason);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& piece = parts[i];
        if (piece.empty()) continue;
        if (i % 2 == 1) {
            // A code piece stays one token even with spaces inside, and has a gap unless it comes
            // first, whether or not a space stood before it.
            out.push_back({static_cast<int>(out.size()), piece, true, !out.empty()});
            continue;
        }
        auto split = text::words(piece, isSpace);
        for (std::size_t w = 0; w < split.size(); ++w) {
            // A comma right after a code span gets no gap; the word after the comma does.
            bool gap = w > 0 || (startsWithSpace(piece) && !out.empty());
            out.push_back({static_cast<int>(out.size()), std::string(split[w]), false, gap});
        }
    }
    if (out.size() >= 2) {
        const Token& last = out[out.size() - 1];
        const Token& before = out[out.size() - 2];
        // The no-break space makes the pair one item for lines(): "fits the plan" ends as "fits"
        // and "the plan", which keeps id 1.
        if (!last.isCode && !before.isCode && last.gapBefore) {
            Token merged{before.id, before.text + kNoBreakSpace + last.text, false, before.gapBefore};
            out.resize(out.size() - 2);
            out.push_back(std::move(merged));
        }
    }
    return out;
}

std::vector<FlowLayout::Line> FlowLayout::lines(const std::vector<Item>& items, double width, double gap) {
    // One empty line to begin with, so size() gives one line's height for no items.
    std::vector<Line> out(1);
    double x = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        Line& line = out.back();
        double before = !line.empty() && item.gapBefore ? gap : 0;
        // The first item of a line is placed even if wider than the width. With width 100 and gap
        // 4, widths 60 and 30 end at 94; a further 20 would end at 118, so it opens the next line
        // at x 0 without its gap.
        if (!line.empty() && x + before + item.width > width) {
            out.push_back({{static_cast<int>(i), 0, item.width, item.height}});
            x = item.width;
        } else {
            line.push_back({static_cast<int>(i), x + before, item.width, item.height});
            x += before + item.width;
        }
    }
    return out;
}

FlowLayout::Fit FlowLayout::size(const std::vector<Item>& items, double proposedWidth, double gap, double lineHeight) {
    bool proposed = proposedWidth < std::numeric_limits<double>::infinity();
    auto laid = lines(items, proposedWidth, gap);
    double widest = 0;
    for (const auto& line : laid)
        if (!line.empty()) widest = std::max(widest, line.back().x + line.back().width);
    if (proposed) widest = std::min(widest, proposedWidth);
    return {widest, static_cast<double>(laid.size()) * lineHeight};
}

}  // namespace vesk
