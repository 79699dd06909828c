/*
 * Parses dotted versions and compares them by number, not as text.
 */
#include "core/release/release_version.h"

#include "core/text/join.h"

namespace vesk {

std::optional<ReleaseVersion> ReleaseVersion::parse(std::string_view text) {
    ReleaseVersion version;
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = text.find('.', start);
        std::string_view piece = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // Empty pieces refuse "", "1." and "1..2"; six digits keep the value at 999999 or less,
        // well within int.
        if (piece.empty() || piece.size() > 6) return std::nullopt;
        int value = 0;
        for (char c : piece) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        version.parts.push_back(value);
        // Checked after adding, so a fifth piece fails.
        if (version.parts.size() > 4) return std::nullopt;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return version;
}

std::string ReleaseVersion::description() const { return text::join(parts, "."); }

// Numeric parts put 1.10 above 1.9, and "1.2" equals "1.2.0" although their descriptions differ.
std::strong_ordering ReleaseVersion::operator<=>(const ReleaseVersion& other) const {
    std::size_t count = std::max(parts.size(), other.parts.size());
    for (std::size_t i = 0; i < count; ++i) {
        int mine = i < parts.size() ? parts[i] : 0;
        int theirs = i < other.parts.size() ? other.parts[i] : 0;
        if (mine != theirs) return mine <=> theirs;
    }
    return std::strong_ordering::equal;
}

}  // namespace vesk
