#pragma once
// Where an element's picture is cut from the view and how large it is made.

#include <optional>

#include "core/browser/page_rect.h"

namespace vesk {

struct CropFrame {
    PageRect box;  // in view points: the element with a 12-point margin, inside the view, whole points
    int pixelWidth = 1;
    int pixelHeight = 1;

    static constexpr double margin = 12;
    static constexpr int maxWidth = 1200;

    // Nothing when the box lies outside the view (narrower or lower than one point).
    static std::optional<CropFrame> of(const PageRect& cssRect, double scale, double viewWidth, double viewHeight);
    bool operator==(const CropFrame&) const = default;
};

}  // namespace vesk
