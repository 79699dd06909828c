#pragma once
// The eight seal pigments, the stable hash that picks one for a key, and their colours.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/vesk_rgba.h"

namespace vesk {

enum class SealPigment { ultramarine, cerulean, cobaltTeal, madder, caputMortuum, manganeseViolet, paynesGrey, rawUmber };

inline constexpr std::array<SealPigment, 8> allSealPigments{
    SealPigment::ultramarine,  SealPigment::cerulean,        SealPigment::cobaltTeal, SealPigment::madder,
    SealPigment::caputMortuum, SealPigment::manganeseViolet, SealPigment::paynesGrey, SealPigment::rawUmber};

std::string pigmentName(SealPigment pigment);
std::optional<SealPigment> pigmentNamed(const std::string& name);

namespace seal_pigment {

int rawValue(SealPigment pigment);
std::optional<SealPigment> fromRawValue(int raw);

// 32-bit FNV-1a over the UTF-8 bytes as stored (no normalisation).
std::uint32_t fnv1a(std::string_view key);
// The pigment of fnv1a(key) modulo 8.
SealPigment hashed(std::string_view key);

VeskRGBA rgba(SealPigment pigment);
// The warm off-white ink of monograms on every pigment.
VeskRGBA monogramInk();

}  // namespace seal_pigment
}  // namespace vesk
