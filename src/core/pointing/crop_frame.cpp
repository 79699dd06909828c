#include "core/pointing/crop_frame.h"

#include <algorithm>
#include <cmath>

namespace vesk {

std::optional<CropFrame> CropFrame::of(const PageRect& css, double scale, double viewWidth, double viewHeight) {
    double left = std::max(0.0, css.x * scale - margin), top = std::max(0.0, css.y * scale - margin);
    double right = std::min(viewWidth, (css.x + css.width) * scale + margin);
    double bottom = std::min(viewHeight, (css.y + css.height) * scale + margin);
    left = std::floor(left), top = std::floor(top), right = std::ceil(right), bottom = std::ceil(bottom);
    if (!std::isfinite(left + top + right + bottom) || right - left < 1 || bottom - top < 1) return std::nullopt;
    CropFrame frame;
    frame.box = {left, top, right - left, bottom - top};
    frame.pixelWidth = std::max(1, std::min(maxWidth, static_cast<int>(std::round(frame.box.width * 2))));
    frame.pixelHeight =
        std::max(1, static_cast<int>(std::round(frame.pixelWidth * frame.box.height / std::max(frame.box.width, 1.0))));
    return frame;
}

}  // namespace vesk
