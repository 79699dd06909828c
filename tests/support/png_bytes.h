#pragma once
// PNG files made in memory, as site icons and images that pages load.

#include <cstdint>
#include <string>

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace vesk::testing {

// The image as a PNG file's bytes; takes the image.
inline std::string pngOf(GdkPixbuf* image) {
    gchar* buffer = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(image, &buffer, &size, "png", nullptr, nullptr);
    std::string bytes(buffer, size);
    g_free(buffer);
    g_object_unref(image);
    return bytes;
}

// A PNG of one colour, 0xRRGGBBAA.
inline std::string solidPNG(int width, int height, std::uint32_t rgba) {
    GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
    gdk_pixbuf_fill(image, rgba);
    return pngOf(image);
}

}  // namespace vesk::testing
