/*
 * Maps pigments to names, numbers and colours, reads names and numbers back, and hashes a key to a
 * pigment; both tables are indexed by the enum's value, so their order must follow its
 * declaration.
 */
#include "core/seals/seal_pigment.h"

namespace vesk {
namespace {

constexpr std::array<const char*, 8> kNames{"ultramarine",  "cerulean",        "cobaltTeal", "madder",
                                            "caputMortuum", "manganeseViolet", "paynesGrey", "rawUmber"};
constexpr std::array<std::uint32_t, 8> kColours{0x3149A3, 0x2B6F9C, 0x1E7082, 0xA8455F,
                                                0x6E3A48, 0x684C94, 0x4A5561, 0x6B5540};

}  // namespace

std::string pigmentName(SealPigment pigment) { return kNames[static_cast<std::size_t>(pigment)]; }

std::optional<SealPigment> pigmentNamed(const std::string& name) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (name == kNames[i]) return static_cast<SealPigment>(i);
    }
    return std::nullopt;
}

namespace seal_pigment {

int rawValue(SealPigment pigment) { return static_cast<int>(pigment); }

std::optional<SealPigment> fromRawValue(int raw) {
    if (raw < 0 || raw >= static_cast<int>(allSealPigments.size())) return std::nullopt;
    return static_cast<SealPigment>(raw);
}

std::uint32_t fnv1a(std::string_view key) {
    std::uint32_t hash = 0x811C9DC5u;
    // unsigned char keeps bytes above 0x7F from being sign-extended into the upper bits before the
    // xor.
    for (unsigned char byte : key) {
        hash ^= byte;
        hash *= 0x01000193u;
    }
    return hash;
}

// The result rests on the enum's order and size, so changing either can give existing keys other
// pigments: "a" hashes to 0xE40C292C, whose remainder is 4, caputMortuum.
SealPigment hashed(std::string_view key) { return static_cast<SealPigment>(fnv1a(key) % allSealPigments.size()); }

VeskRGBA rgba(SealPigment pigment) { return VeskRGBA::hex(kColours[static_cast<std::size_t>(pigment)]); }

VeskRGBA monogramInk() { return VeskRGBA::hex(0xFBF3E4); }

}  // namespace seal_pigment
}  // namespace vesk
