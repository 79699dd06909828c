#pragma once
// An upper-case UUID held as 128 bits: the form in which the index finds, compares and answers ids.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace vesk {

struct UUIDKey {
    std::uint64_t high = 0;
    std::uint64_t low = 0;

    // The key of an upper-case UUID text; nothing for any other text.
    static std::optional<UUIDKey> of(std::string_view text);

    // The upper-case UUID text the key was made from.
    std::string text() const;
    operator std::string() const { return text(); }
    std::string substr(std::size_t position, std::size_t count = std::string::npos) const {
        return text().substr(position, count);
    }
    // Spread over all 64 bits, for tables.
    std::uint64_t hash() const;

    bool operator==(const UUIDKey&) const = default;
    auto operator<=>(const UUIDKey&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const UUIDKey& key) { return out << key.text(); }
};

}  // namespace vesk
