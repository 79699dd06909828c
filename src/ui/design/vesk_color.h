#pragma once
// The colour tokens: 65 names resolved per appearance (light or dark, gallery or linen wall,
// increased contrast, reduced transparency). Every colour the browser draws comes from here.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/vesk_rgba.h"

namespace vesk {

enum class VeskWall { gallery, linen };

struct VeskAppearance {
    bool dark = false;
    VeskWall wall = VeskWall::gallery;
    bool highContrast = false;
    bool reduceTransparency = false;

    bool operator==(const VeskAppearance&) const = default;
};

// A reference to a token with an extra opacity.
struct VeskColor {
    // Table order matters: 0 to 24 describe the wall, 25 to 64 paper.
    enum class Token {
    wall, wallDeep, onWall, onWall2, onWall3, wallHover,
    wallPress, wallLine, trayFill, label, labelInk, labelInk3,
    plaque, plaqueInk, plaqueInk3, plaqueEdge, brassOnWall, glow,
    needsYouOnWall, okOnWall, badOnWall, sealRing, glass, glassEdge,
    glassHover, paper, paperSunk, paperRaised, ink, ink2,
    ink3, line, line2, brass, brassInk, brassWash,
    brassMark, primary, onPrimary, needsYou, needsWash, ok,
    bad, badWash, addBg, addBar, addInk, addWord,
    delBg, delBar, delInk, delWord, scrim, selection,
    focus, focusGlow, caret, caretAgent, washSage, washSky,
    washLilac, washStone, washRose, washTeal, mapLabel
    };

    Token token;
    double alpha = 1;

    bool operator==(const VeskColor&) const = default;

    // The token's colour with its alpha multiplied by `alpha`.
    VeskRGBA resolved(const VeskAppearance& appearance) const;

    // The six area washes of the project map, in order.
    static const std::array<VeskColor, 6>& washes();

    struct Stop {
        double location;
        VeskRGBA color;
    };
    // Three gradient stops of an area wash (gallery wall, no accessibility overrides).
    static std::array<Stop, 3> washStops(const VeskColor& color, bool dark);
};

namespace vesk_color {

using Token = VeskColor::Token;

inline constexpr int kTokenCount = 65;
const std::array<Token, kTokenCount>& allTokens();

std::string_view rawValue(Token token);
// Exact case name only ("mapLabel", not "maplabel").
std::optional<Token> tokenNamed(std::string_view name);

// The colour table.
VeskRGBA value(Token token, const VeskAppearance& appearance);

std::string_view rawValue(VeskWall wall);
// "linen" exactly gives linen; anything else the gallery wall.
VeskWall wallNamed(std::string_view stored);

}  // namespace vesk_color
}  // namespace vesk
