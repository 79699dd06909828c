#include "ui/plate/plate_art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>

#include <cairo.h>
#include <gdk/gdk.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdkmm/memorytexture.h>
#include <gtkmm/snapshot.h>

#include "core/base/main_loop.h"
#include "ui/design/accessibility.h"
#include "ui/design/wall_grain.h"

namespace vesk {
namespace plate_art {
namespace {

constexpr double kThumbnailFactor = 2.2;

template <typename T>
struct Unref {
    void operator()(T* object) const { g_object_unref(object); }
};
using Pixbuf = std::unique_ptr<GdkPixbuf, Unref<GdkPixbuf>>;

// The file read at most `limit` pixels on its longer side (never enlarged), upright.
Pixbuf thumbnail(const std::filesystem::path& file, double limit) {
    int width = 0, height = 0;
    if (!gdk_pixbuf_get_file_info(file.c_str(), &width, &height)) return nullptr;
    const int side = static_cast<int>(limit);
    Pixbuf read(std::max(width, height) > side && side > 0
                    ? gdk_pixbuf_new_from_file_at_scale(file.c_str(), side, side, TRUE, nullptr)
                    : gdk_pixbuf_new_from_file(file.c_str(), nullptr));
    if (!read) return nullptr;
    return Pixbuf(gdk_pixbuf_apply_embedded_orientation(read.get()));
}

// The rectangle of the thumbnail that covers pw × ph with the focus kept, outward to whole pixels.
GdkRectangle coverCrop(int width, int height, double pw, double ph, double focusY) {
    const double k = std::max(pw / width, ph / height);
    const double cw = pw / k, ch = ph / k;
    const double x = (width - cw) * 0.5, y = (height - ch) * std::clamp(focusY, 0.0, 1.0);
    const int left = std::max(0, static_cast<int>(std::floor(x))), top = std::max(0, static_cast<int>(std::floor(y)));
    const int right = std::min(width, static_cast<int>(std::ceil(x + cw)));
    const int bottom = std::min(height, static_cast<int>(std::ceil(y + ch)));
    return {left, top, right - left, bottom - top};
}

void addShade(cairo_t* cr, double fromY, double toY, double alpha) {
    cairo_pattern_t* shade = cairo_pattern_create_linear(0, fromY, 0, toY);
    cairo_pattern_add_color_stop_rgba(shade, 0, 8 / 255.0, 15 / 255.0, 11 / 255.0, alpha);
    cairo_pattern_add_color_stop_rgba(shade, 1, 8 / 255.0, 15 / 255.0, 11 / 255.0, 0);
    cairo_pattern_set_extend(shade, CAIRO_EXTEND_NONE);
    cairo_set_source(cr, shade);
    cairo_paint(cr);
    cairo_pattern_destroy(shade);
}

std::uint8_t byte(double value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

// Applies a colour matrix and a gain to every pixel; the images are opaque, so premultiplying changes nothing.
void transform(PlateImage& image, const std::array<float, 9>& m, double gain) {
    for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
        auto* p = &image.pixels[i];
        const double b = p[0], g = p[1], r = p[2];
        p[2] = byte((m[0] * r + m[1] * g + m[2] * b) * gain);
        p[1] = byte((m[3] * r + m[4] * g + m[5] * b) * gain);
        p[0] = byte((m[6] * r + m[7] * g + m[8] * b) * gain);
    }
}

void blur(PlateImage& image, double sigma) {
    const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
    std::vector<std::uint8_t> plane(count);
    for (int channel = 0; channel < 3; ++channel) {
        for (std::size_t i = 0; i < count; ++i) plane[i] = image.pixels[4 * i + channel];
        wall_grain::blurPlane(plane, image.width, image.height, sigma);
        for (std::size_t i = 0; i < count; ++i) image.pixels[4 * i + channel] = plane[i];
    }
}

}  // namespace

Key keyFor(const std::string& paintingID, double width, double height, double scale, bool backdrop, bool dark) {
    return {paintingID, static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)),
            scale == 0 ? 0.0 : scale, backdrop, backdrop && dark};
}

std::array<float, 9> saturation(double amount) {
    const double lr = 0.2126, lg = 0.7152, lb = 0.0722, s = amount;
    auto f = [](double v) { return static_cast<float>(v); };
    return {f(lr * (1 - s) + s), f(lg * (1 - s)),     f(lb * (1 - s)),     //
            f(lr * (1 - s)),     f(lg * (1 - s) + s), f(lb * (1 - s)),     //
            f(lr * (1 - s)),     f(lg * (1 - s)),     f(lb * (1 - s) + s)};
}

std::optional<PlateImage> render(const std::filesystem::path& file, double focusY, const Key& key) {
    const double pw = key.scale * key.width, ph = key.scale * key.height;
    const int width = static_cast<int>(pw), height = static_cast<int>(ph);
    if (!(pw > 0) || !(ph > 0) || width <= 0 || height <= 0) return std::nullopt;
    Pixbuf thumb = thumbnail(file, std::max(pw, ph) * kThumbnailFactor);
    if (!thumb) return std::nullopt;
    const GdkRectangle crop =
        coverCrop(gdk_pixbuf_get_width(thumb.get()), gdk_pixbuf_get_height(thumb.get()), pw, ph, focusY);
    if (crop.width <= 0 || crop.height <= 0) return std::nullopt;
    Pixbuf cut(gdk_pixbuf_new_subpixbuf(thumb.get(), crop.x, crop.y, crop.width, crop.height));
    Pixbuf scaled(cut ? gdk_pixbuf_scale_simple(cut.get(), width, height, GDK_INTERP_HYPER) : nullptr);
    if (!scaled) return std::nullopt;

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return std::nullopt;
    }
    cairo_t* cr = cairo_create(surface);
    gdk_cairo_set_source_pixbuf(cr, scaled.get(), 0, 0);
    cairo_paint(cr);
    if (key.backdrop) {
        addShade(cr, 0, 36 * key.scale, 0.26);
        addShade(cr, height, height - 52 * key.scale, 0.3);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    PlateImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < height; ++y)
        std::copy_n(data + static_cast<std::ptrdiff_t>(y) * stride, width * 4, image.pixels.begin() + y * width * 4);
    cairo_surface_destroy(surface);
    if (!key.backdrop) return image;

    if (key.dark) transform(image, saturation(0.92), 0.84);
    blur(image, 16 * key.scale);
    transform(image, saturation(1.4), 1);
    return image;
}

Glib::RefPtr<Gdk::Texture> texture(const PlateImage& image) {
    return Gdk::MemoryTexture::create(image.width, image.height, Gdk::MemoryTexture::DEFAULT_FORMAT,
                                      Glib::Bytes::create(image.pixels.data(), image.pixels.size()), image.width * 4);
}

}  // namespace plate_art

PlateArt::PlateArt(ArtLookup lookup) : lookup_(std::move(lookup)) {
    // A painting's file that has just been fetched: the views ask again and render it.
    imagesChanged_ += painting_images::changed().connect([this] { changed_.emit(); });
}

PlateArt& PlateArt::shared() {
    static PlateArt art;
    return art;
}

Glib::RefPtr<Gdk::Texture> PlateArt::image(const GalleryPainting& painting, double width, double height, double scale,
                                           bool backdrop, bool dark) {
    const auto key = plate_art::keyFor(painting.id, width, height, scale, backdrop, dark);
    if (auto found = images_.find(key); found != images_.end()) return found->second;
    if (pending_.contains(key)) return nullptr;
    const auto file = lookup_(painting);
    if (!file) return nullptr;
    pending_.insert(key);
    auto alive = life_.watch();
    std::thread([this, alive, key, file = *file, focusY = painting.focusY()] {
        auto rendered = plate_art::render(file, focusY, key);
        main_loop::post(alive.guard([this, key, rendered = std::move(rendered)] {
            pending_.erase(key);
            if (!rendered) return;
            if (images_.size() >= kLimit) images_.clear();
            images_[key] = plate_art::texture(*rendered);
            changed_.emit();
        }));
    }).detach();
    return nullptr;
}

PaintingCrop::PaintingCrop(PlateArt& art) : art_(art) {
    set_can_target(false);
    accessibility::hide(*this);
    artChanged_ += art_.changed().connect([this] { queue_draw(); });
}

void PaintingCrop::setPainting(std::optional<GalleryPainting> painting) {
    painting_ = std::move(painting);
    queue_draw();
}

void PaintingCrop::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    const float width = static_cast<float>(get_width()), height = static_cast<float>(get_height());
    graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, width, height);
    auto image = painting_ ? art_.image(*painting_, width, height, get_scale_factor(), false, false) : nullptr;
    showsImage_ = static_cast<bool>(image);
    if (image) {
        gtk_snapshot_append_texture(snapshot->gobj(), image->gobj(), &bounds);
        return;
    }
    GdkRGBA flat{42 / 255.f, 58 / 255.f, 46 / 255.f, 1};
    gtk_snapshot_append_color(snapshot->gobj(), &flat, &bounds);
}

}  // namespace vesk
