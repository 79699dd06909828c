#pragma once
// Dotted release versions ("1.10.2"): one to four parts of one to six ASCII digits each.

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

struct ReleaseVersion {
    std::vector<int> parts;

    static std::optional<ReleaseVersion> parse(std::string_view text);
    // Parts joined by "."; leading zeros dropped.
    std::string description() const;

    // Part by part from the left, a missing part counting as 0.
    std::strong_ordering operator<=>(const ReleaseVersion& other) const;
    bool operator==(const ReleaseVersion& other) const { return (*this <=> other) == 0; }
};

}  // namespace vesk
