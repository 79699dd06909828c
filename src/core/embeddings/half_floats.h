#pragma once
// IEEE 754 half-precision vectors as the index files store them: 2 bytes per value, low byte first.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/embeddings/embedder.h"

namespace vesk::half_floats {

// Each value rounded to the nearest half-precision value (ties to even).
std::string encode(std::span<const float> values);
// size / 2 values (rounded down), each converted exactly.
Vector decode(std::string_view bytes);

// Scores one stored half-precision vector against a centred question c (see scoring):
// w = v - mean when both have c's length, else v; answers dot(c, w) and dot(w, w).
struct Products {
    float cw = 0;
    float ww = 0;
};
Products centredProducts(const unsigned char* half, std::size_t dimension, std::span<const float> mean,
                         std::span<const float> c);
// The same by the portable loop alone, where centredProducts may take the processor's vector path.
Products centredProductsPortable(const unsigned char* half, std::size_t dimension, std::span<const float> mean,
                                 std::span<const float> c);

}  // namespace vesk::half_floats
