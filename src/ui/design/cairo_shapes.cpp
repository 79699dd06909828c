#include "ui/design/cairo_shapes.h"

#include <algorithm>
#include <cmath>

namespace vesk::cairo_shapes {

void setSource(cairo_t* cairo, const VeskRGBA& c, double opacity) {
    cairo_set_source_rgba(cairo, c.red, c.green, c.blue, c.alpha * opacity);
}

void roundedRect(cairo_t* cairo, double x, double y, double w, double h, double r) {
    r = std::min({r, w / 2, h / 2});
    cairo_new_sub_path(cairo);
    cairo_arc(cairo, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cairo, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cairo, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cairo, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cairo);
}

void circle(cairo_t* cairo, double cx, double cy, double r) {
    cairo_new_sub_path(cairo);
    cairo_arc(cairo, cx, cy, r, 0, 2 * M_PI);
}

}  // namespace vesk::cairo_shapes
