#include "ui/design/vesk_color.h"

namespace vesk {
namespace vesk_color {
namespace {

struct Entry {
    std::uint32_t rgb;
    double alpha;
};

struct Row {
    const char* name;
    Entry light, dark, linen;
};

constexpr std::array<Row, kTokenCount> kTable{{
    {"wall", {0xE6ECF2, 1}, {0x0F1A2D, 1}, {0xE9E2D3, 1}},
    {"wallDeep", {0xDAE1E9, 1}, {0x0A1220, 1}, {0xDDD4C2, 1}},
    {"onWall", {0x0F1A2D, 1}, {0xDDE9F6, 1}, {0x221D16, 1}},
    {"onWall2", {0x0F1A2D, 0.82}, {0xDDE9F6, 0.72}, {0x221D16, 0.74}},
    {"onWall3", {0x0F1A2D, 0.78}, {0xDDE9F6, 0.62}, {0x6B6354, 1}},
    {"wallHover", {0x0F1A2D, 0.055}, {0xDDE9F6, 0.06}, {0x221D16, 0.055}},
    {"wallPress", {0x0F1A2D, 0.09}, {0xDDE9F6, 0.1}, {0x221D16, 0.09}},
    {"wallLine", {0x0F1A2D, 0.1}, {0xDDE9F6, 0.09}, {0x221D16, 0.1}},
    {"trayFill", {0x0F1A2D, 0.045}, {0x000000, 0.16}, {0x221D16, 0.045}},
    {"label", {0xFFFFFF, 1}, {0xD3E3F3, 1}, {0xFFFDF9, 1}},
    {"labelInk", {0x0F1B2C, 1}, {0x0F1B2C, 1}, {0x1F1B15, 1}},
    {"labelInk3", {0x56637A, 1}, {0x4B5B70, 1}, {0x736B5C, 1}},
    {"plaque", {0xFFFFFF, 1}, {0x1E2A3D, 1}, {0xFFFDF9, 1}},
    {"plaqueInk", {0x0F1B2C, 1}, {0xE4ECF7, 1}, {0x1F1B15, 1}},
    {"plaqueInk3", {0x56637A, 1}, {0x9AA8BA, 1}, {0x736B5C, 1}},
    {"plaqueEdge", {0xFFFFFF, 0}, {0xDDE9F6, 0.16}, {0xFFFFFF, 0}},
    {"brassOnWall", {0x98680F, 1}, {0xF0B865, 1}, {0x96691F, 1}},
    {"glow", {0x98680F, 0.35}, {0xF0B865, 0.5}, {0x96691F, 0.35}},
    {"needsYouOnWall", {0x9C3218, 1}, {0xF4A088, 1}, {0xA3381C, 1}},
    {"okOnWall", {0x1F6446, 1}, {0x9FD8BC, 1}, {0x23654A, 1}},
    {"badOnWall", {0xA02A3A, 1}, {0xF5ABA6, 1}, {0xA92E3E, 1}},
    {"sealRing", {0x0F1A2D, 0.12}, {0xDDE9F6, 0.16}, {0x221D16, 0.1}},
    {"glass", {0xF7FAFD, 0.76}, {0xD2E2F4, 0.72}, {0xFBF6EC, 0.74}},
    {"glassEdge", {0xFFFFFF, 0.6}, {0xFFFFFF, 0.5}, {0xFFFFFF, 0.55}},
    {"glassHover", {0xFFFFFF, 0.92}, {0xE2EDFA, 0.88}, {0xFFFCF5, 0.9}},
    {"paper", {0xF9FAFC, 1}, {0x15191F, 1}, {0xFBF8F2, 1}},
    {"paperSunk", {0xEFF2F6, 1}, {0x101318, 1}, {0xF3EEE4, 1}},
    {"paperRaised", {0xFFFFFF, 1}, {0x1C2128, 1}, {0xFFFDF9, 1}},
    {"ink", {0x111A27, 1}, {0xE6EBF1, 1}, {0x221D16, 1}},
    {"ink2", {0x465163, 1}, {0xAAB3BF, 1}, {0x5C5447, 1}},
    {"ink3", {0x5A6577, 1}, {0x8C95A2, 1}, {0x6E6657, 1}},
    {"line", {0x111A27, 0.1}, {0xE6EBF1, 0.09}, {0x221D16, 0.1}},
    {"line2", {0x111A27, 0.16}, {0xE6EBF1, 0.15}, {0x221D16, 0.17}},
    {"brass", {0xB47F22, 1}, {0xE8AC52, 1}, {0xB8842F, 1}},
    {"brassInk", {0x855A0E, 1}, {0xF0BC6E, 1}, {0x8A6016, 1}},
    {"brassWash", {0xB47F22, 0.1}, {0xE8AC52, 0.12}, {0xB8842F, 0.1}},
    {"brassMark", {0xB47F22, 0.22}, {0xE8AC52, 0.28}, {0xB8842F, 0.22}},
    {"primary", {0x2A62A6, 1}, {0x9CC6EE, 1}, {0x1D3A32, 1}},
    {"onPrimary", {0xFFFFFF, 1}, {0x0D1726, 1}, {0xF6EFE1, 1}},
    {"needsYou", {0xB23C1F, 1}, {0xF07B5E, 1}, {0xB63F22, 1}},
    {"needsWash", {0xB23C1F, 0.08}, {0xF07B5E, 0.1}, {0xB63F22, 0.08}},
    {"ok", {0x247350, 1}, {0x6CC59B, 1}, {0x2B7552, 1}},
    {"bad", {0xA82C3D, 1}, {0xF18A95, 1}, {0xA92E3E, 1}},
    {"badWash", {0xA82C3D, 0.07}, {0xF18A95, 0.09}, {0xA92E3E, 0.07}},
    {"addBg", {0x247350, 0.1}, {0x6CC59B, 0.12}, {0x2B7552, 0.1}},
    {"addBar", {0x247350, 0.55}, {0x6CC59B, 0.6}, {0x2B7552, 0.55}},
    {"addInk", {0x1F6848, 1}, {0x8AD6B0, 1}, {0x23694A, 1}},
    {"addWord", {0x247350, 0.2}, {0x6CC59B, 0.24}, {0x2B7552, 0.2}},
    {"delBg", {0xA82C3D, 0.085}, {0xF18A95, 0.11}, {0xA92E3E, 0.085}},
    {"delBar", {0xA82C3D, 0.5}, {0xF18A95, 0.55}, {0xA92E3E, 0.5}},
    {"delInk", {0x952535, 1}, {0xF5A5AE, 1}, {0x962636, 1}},
    {"delWord", {0xA82C3D, 0.18}, {0xF18A95, 0.22}, {0xA92E3E, 0.18}},
    {"scrim", {0x0F1A2D, 0.2}, {0x000000, 0.48}, {0x1C160E, 0.2}},
    {"selection", {0x2A62A6, 0.14}, {0x9CC6EE, 0.22}, {0x1D3A32, 0.16}},
    {"focus", {0x2A62A6, 1}, {0x9CC6EE, 1}, {0x1D3A32, 1}},
    {"focusGlow", {0x2A62A6, 0.16}, {0x9CC6EE, 0.2}, {0x1D3A32, 0.16}},
    {"caret", {0x111A27, 1}, {0xE6EBF1, 1}, {0x221D16, 1}},
    {"caretAgent", {0x855A0E, 1}, {0xF0B865, 1}, {0x8A6016, 1}},
    {"washSage", {0x5E8C66, 1}, {0x5E8C66, 1}, {0x5E8C66, 1}},
    {"washSky", {0x4F82B0, 1}, {0x4F82B0, 1}, {0x4F82B0, 1}},
    {"washLilac", {0x7E6DB8, 1}, {0x7E6DB8, 1}, {0x7E6DB8, 1}},
    {"washStone", {0x8A8068, 1}, {0x8A8068, 1}, {0x8A8068, 1}},
    {"washRose", {0xB8677F, 1}, {0xB8677F, 1}, {0xB8677F, 1}},
    {"washTeal", {0x3F928A, 1}, {0x3F928A, 1}, {0x3F928A, 1}},
    {"mapLabel", {0x596475, 1}, {0xA1AAB6, 1}, {0x665E50, 1}},
}};

constexpr int kFirstPaperToken = 25;

VeskRGBA fromEntry(Entry entry) { return VeskRGBA::hex(entry.rgb, entry.alpha); }

const Row& row(Token token) { return kTable[static_cast<std::size_t>(token)]; }

VeskRGBA fromTable(Token token, const VeskAppearance& appearance) {
    const Row& entry = row(token);
    if (appearance.wall == VeskWall::linen) {
        // The linen wall stays light; paper on it follows dark mode.
        bool wallToken = static_cast<int>(token) < kFirstPaperToken;
        return fromEntry(wallToken || !appearance.dark ? entry.linen : entry.dark);
    }
    return fromEntry(appearance.dark ? entry.dark : entry.light);
}

}  // namespace

const std::array<Token, kTokenCount>& allTokens() {
    static const auto tokens = [] {
        std::array<Token, kTokenCount> out{};
        for (int i = 0; i < kTokenCount; ++i) out[i] = static_cast<Token>(i);
        return out;
    }();
    return tokens;
}

std::string_view rawValue(Token token) { return row(token).name; }

std::optional<Token> tokenNamed(std::string_view name) {
    for (int i = 0; i < kTokenCount; ++i) {
        if (name == kTable[i].name) return static_cast<Token>(i);
    }
    return std::nullopt;
}

VeskRGBA value(Token token, const VeskAppearance& appearance) {
    VeskRGBA colour = fromTable(token, appearance);
    if (appearance.highContrast) {
        if (token == Token::onWall2) colour.alpha = 0.82;
        if (token == Token::onWall3) {
            colour = fromTable(Token::onWall, appearance);
            colour.alpha = 0.72;
        }
        if (token == Token::line) colour = fromTable(Token::line2, appearance);
    }
    if (appearance.reduceTransparency && token == Token::glass) {
        std::uint32_t opaque = appearance.wall == VeskWall::linen ? 0xF6EFE1 : appearance.dark ? 0xCFDFF0 : 0xF3F6FA;
        colour = VeskRGBA::hex(opaque);
    }
    return colour;
}

std::string_view rawValue(VeskWall wall) { return wall == VeskWall::linen ? "linen" : "gallery"; }

VeskWall wallNamed(std::string_view stored) { return stored == "linen" ? VeskWall::linen : VeskWall::gallery; }

}  // namespace vesk_color

VeskRGBA VeskColor::resolved(const VeskAppearance& appearance) const {
    VeskRGBA colour = vesk_color::value(token, appearance);
    colour.alpha *= alpha;
    return colour;
}

const std::array<VeskColor, 6>& VeskColor::washes() {
    static const std::array<VeskColor, 6> all{{{Token::washSage}, {Token::washSky}, {Token::washLilac},
                                              {Token::washStone}, {Token::washRose}, {Token::washTeal}}};
    return all;
}

std::array<VeskColor::Stop, 3> VeskColor::washStops(const VeskColor& color, bool dark) {
    VeskRGBA base = vesk_color::value(color.token, VeskAppearance{.dark = dark});
    double a = base.alpha * color.alpha;
    auto at = [base](double opacity) { return VeskRGBA{base.red, base.green, base.blue, opacity}; };
    return {{{0, at(a * (dark ? 0.18 : 0.2))}, {0.58, at(a * (dark ? 0.09 : 0.1))}, {1, at(0)}}};
}

}  // namespace vesk
