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

GdkTexture* texture(int width, int height, const std::function<void(cairo_t*)>& draw) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cairo = cairo_create(image);
    draw(cairo);
    cairo_destroy(cairo);
    cairo_surface_flush(image);
    int stride = cairo_image_surface_get_stride(image);
    GBytes* bytes = g_bytes_new(cairo_image_surface_get_data(image), static_cast<gsize>(stride) * height);
    GdkTexture* made = gdk_memory_texture_new(width, height, GDK_MEMORY_DEFAULT, bytes, stride);
    g_bytes_unref(bytes);
    cairo_surface_destroy(image);
    return made;
}

GdkTexture* recordedTexture(int side, double scale, const std::function<void(cairo_t*)>& draw) {
    const int pixels = static_cast<int>(std::ceil(side * scale - 1e-6));
    return texture(pixels, pixels, [&](cairo_t* cairo) {
        const cairo_rectangle_t extents{0, 0, static_cast<double>(side), static_cast<double>(side)};
        cairo_surface_t* drawing = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
        cairo_t* recording = cairo_create(drawing);
        draw(recording);
        cairo_destroy(recording);
        cairo_scale(cairo, scale, scale);
        cairo_set_source_surface(cairo, drawing, 0, 0);
        cairo_paint(cairo);
        cairo_surface_destroy(drawing);
    });
}

}  // namespace vesk::cairo_shapes
