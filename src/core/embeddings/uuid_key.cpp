#include "core/embeddings/uuid_key.h"

#include <array>
#include <cstring>

namespace vesk {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Where the key's 32 digits stand in the text: digits 0-7, 9-12 with 14-17, 19-22 with 32-35, 24-31.
constexpr std::array<std::uint8_t, 32> kPlaces = {0,  1,  2,  3,  4,  5,  6,  7,  9,  10, 11, 12, 14, 15, 16, 17,
                                                  19, 20, 21, 22, 32, 33, 34, 35, 24, 25, 26, 27, 28, 29, 30, 31};

// Whether each of the eight bytes lies in [low, high]; every byte must be below 0x80.
std::uint64_t bytesWithin(std::uint64_t bytes, std::uint64_t low, std::uint64_t high) {
    return (bytes + (0x80 - low) * kOnes) & ~(bytes + (0x7F - high) * kOnes) & kHighBits;
}

// Eight upper-case hex digits (first digit in the lowest byte) as 32 bits, first digit lowest;
// nothing for other bytes.
std::optional<std::uint64_t> hexWord(std::uint64_t bytes) {
    if (bytes & kHighBits) return std::nullopt;
    if ((bytesWithin(bytes, '0', '9') | bytesWithin(bytes, 'A', 'F')) != kHighBits) return std::nullopt;
    std::uint64_t digits = (bytes & 0x0F0F0F0F0F0F0F0Full) + ((bytes >> 6) & kOnes) * 9;
    digits = (digits | (digits >> 4)) & 0x00FF00FF00FF00FFull;
    digits = (digits | (digits >> 8)) & 0x0000FFFF0000FFFFull;
    return (digits | (digits >> 16)) & 0xFFFFFFFFull;
}

std::uint64_t load64(const char* text) {
    std::uint64_t value;
    std::memcpy(&value, text, 8);
    return value;
}

std::uint64_t load32(const char* text) {
    std::uint32_t value;
    std::memcpy(&value, text, 4);
    return value;
}

std::uint64_t mixed(std::uint64_t value) {
    value ^= value >> 33;
    value *= 0xFF51AFD7ED558CCDull;
    value ^= value >> 33;
    value *= 0xC4CEB9FE1A85EC53ull;
    return value ^ (value >> 33);
}

}  // namespace

std::optional<UUIDKey> UUIDKey::of(std::string_view uuid) {
    if (uuid.size() != 36 || uuid[8] != '-' || uuid[13] != '-' || uuid[18] != '-' || uuid[23] != '-') return std::nullopt;
    const char* text = uuid.data();
    auto a = hexWord(load64(text));
    auto b = hexWord(load32(text + 9) | load32(text + 14) << 32);
    auto c = hexWord(load32(text + 19) | load32(text + 32) << 32);
    auto d = hexWord(load64(text + 24));
    if (!a || !b || !c || !d) return std::nullopt;
    return UUIDKey{*a << 32 | *b, *c << 32 | *d};
}

std::string UUIDKey::text() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text = "00000000-0000-0000-0000-000000000000";
    const std::uint64_t words[] = {high >> 32, high, low >> 32, low};
    for (std::size_t digit = 0; digit < kPlaces.size(); ++digit)
        text[kPlaces[digit]] = kDigits[(words[digit / 8] >> (4 * (digit % 8))) & 0xF];
    return text;
}

std::uint64_t UUIDKey::hash() const { return mixed(high ^ mixed(low)); }

}  // namespace vesk
