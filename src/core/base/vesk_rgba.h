#pragma once
// A resolved sRGB colour with alpha, each component 0 to 1.

#include <cstdint>

namespace vesk {

struct VeskRGBA {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    bool operator==(const VeskRGBA& other) const {
        // +0 and -0 compare equal, so they must hash alike too.
        return red == other.red && green == other.green && blue == other.blue && alpha == other.alpha;
    }

    // From 0xRRGGBB and an alpha.
    static constexpr VeskRGBA hex(std::uint32_t rgb, double alpha = 1) {
        return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha};
    }

    // Relative luminance; alpha is ignored.
    double luminance() const;
};

}  // namespace vesk
