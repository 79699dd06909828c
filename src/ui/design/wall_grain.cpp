#include "ui/design/wall_grain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdkmm/memorytexture.h>
#include <gtkmm/snapshot.h>

#include "core/base/main_loop.h"
#include "ui/design/accessibility.h"
#include "ui/design/window_root.h"

namespace vesk {
namespace wall_grain {
namespace {

constexpr int kStep = 128;
constexpr std::size_t kCacheLimit = 3;

int roundedUp(double points) { return std::max(kStep, static_cast<int>(std::ceil(points / kStep)) * kStep); }

// Grey tone curve: saturation 0, then brightness and contrast about the middle, then the linen gain.
std::array<std::uint8_t, 256> toneCurve(VeskWall variant) {
    const double contrast = variant == VeskWall::linen ? 0.9 : 1.3;
    const double brightness = variant == VeskWall::linen ? 0 : -0.05;
    const double gain = variant == VeskWall::linen ? 1.25 : 1;
    std::array<std::uint8_t, 256> curve{};
    for (int i = 0; i < 256; ++i) {
        double v = ((i / 255.0 + brightness) - 0.5) * contrast + 0.5;
        v = std::clamp(std::clamp(v, 0.0, 1.0) * gain, 0.0, 1.0);
        curve[i] = static_cast<std::uint8_t>(std::lround(v * 255));
    }
    return curve;
}

// Normalised Gaussian weights in 1/65536 over ±3σ.
std::vector<std::uint32_t> kernel(double sigma) {
    int radius = std::max(1, static_cast<int>(std::ceil(sigma * 3)));
    std::vector<double> weights(2 * radius + 1);
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += weights[i + radius] = std::exp(-(i * i) / (2 * sigma * sigma));
    std::vector<std::uint32_t> out(weights.size());
    std::uint32_t total = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) total += out[i] = static_cast<std::uint32_t>(weights[i] / sum * 65536);
    out[radius] += 65536 - total;
    return out;
}

// One blur pass along rows (`step` 1) or columns (`step` width), edges clamped.
void blurPass(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out, int width, int height, bool rows,
              const std::vector<std::uint32_t>& weights) {
    const int radius = static_cast<int>(weights.size() / 2);
    const int lines = rows ? height : width, length = rows ? width : height;
    const std::ptrdiff_t along = rows ? 1 : width, across = rows ? width : 1;
    for (int line = 0; line < lines; ++line) {
        const std::uint8_t* src = in.data() + line * across;
        std::uint8_t* dst = out.data() + line * across;
        for (int i = 0; i < length; ++i) {
            std::uint32_t acc = 0;
            for (int k = -radius; k <= radius; ++k) {
                int j = std::clamp(i + k, 0, length - 1);
                acc += weights[k + radius] * src[j * along];
            }
            dst[i * along] = static_cast<std::uint8_t>((acc + 32768) >> 16);
        }
    }
}

}  // namespace

Key keyFor(const std::filesystem::path& painting, double width, double height, int scale, VeskWall variant) {
    return {painting, roundedUp(width), roundedUp(height), std::clamp(scale, 1, 2), variant};
}

bool shows(bool enabled, const VeskAppearance& appearance) {
    return enabled && (appearance.wall == VeskWall::linen || appearance.dark) && !appearance.highContrast;
}

std::optional<GreyImage> render(const Key& key) {
    const int W = static_cast<int>(std::lround(key.width * key.scale));
    const int H = static_cast<int>(std::lround(key.height * key.scale));
    if (W <= 0 || H <= 0) return std::nullopt;
    GdkPixbuf* source = gdk_pixbuf_new_from_file(key.paintingURL.c_str(), nullptr);
    if (!source) return std::nullopt;
    const int iw = gdk_pixbuf_get_width(source), ih = gdk_pixbuf_get_height(source);
    // Cover the target, then crop 30% from the left and 60% from the bottom of what does not fit.
    const double f = std::max(double(W) / iw, double(H) / ih);
    const double x0 = 0.3 * (iw * f - W), y0 = 0.4 * (ih * f - H);
    GdkPixbuf* cropped = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, W, H);
    if (!cropped) {
        g_object_unref(source);
        return std::nullopt;
    }
    gdk_pixbuf_scale(source, cropped, 0, 0, W, H, -x0, -y0, f, f, GDK_INTERP_BILINEAR);
    g_object_unref(source);

    GreyImage image{W, H, std::vector<std::uint8_t>(static_cast<std::size_t>(W) * H)};
    const auto curve = toneCurve(key.variant);
    const int stride = gdk_pixbuf_get_rowstride(cropped);
    const guchar* pixels = gdk_pixbuf_read_pixels(cropped);
    for (int y = 0; y < H; ++y) {
        const guchar* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        std::uint8_t* out = image.pixels.data() + static_cast<std::ptrdiff_t>(y) * W;
        for (int x = 0; x < W; ++x) {
            // Rec. 709 luma in 1/1024.
            unsigned luma = (218u * row[3 * x] + 732u * row[3 * x + 1] + 74u * row[3 * x + 2] + 512u) >> 10;
            out[x] = curve[std::min(luma, 255u)];
        }
    }
    g_object_unref(cropped);

    const auto weights = kernel(key.scale * (key.variant == VeskWall::linen ? 0.6 : 0.5));
    std::vector<std::uint8_t> scratch(image.pixels.size());
    blurPass(image.pixels, scratch, W, H, true, weights);
    blurPass(scratch, image.pixels, W, H, false, weights);
    return image;
}

}  // namespace wall_grain

WallGrainCache& WallGrainCache::shared() {
    static WallGrainCache cache;
    return cache;
}

std::shared_ptr<const GreyImage> WallGrainCache::image(const wall_grain::Key& key) {
    if (auto found = images_.find(key); found != images_.end()) return found->second;
    if (pending_.contains(key)) return nullptr;
    pending_.insert(key);
    std::thread([this, key] {
        auto rendered = wall_grain::render(key);
        main_loop::post([this, key, rendered = std::move(rendered)]() mutable {
            pending_.erase(key);
            if (!rendered) return;
            order_.push_back(key);
            images_[key] = std::make_shared<const GreyImage>(std::move(*rendered));
            while (order_.size() > 3) {
                images_.erase(order_.front());
                order_.erase(order_.begin());
            }
            changed_.emit();
        });
    }).detach();
    return nullptr;
}

WallGrain::WallGrain() {
    set_can_target(false);
    accessibility::hide(*this);
    cacheChanged_ = WallGrainCache::shared().changed().connect([this] { queue_draw(); });
}

WallGrain::~WallGrain() { cacheChanged_.disconnect(); }

void WallGrain::setPainting(std::optional<GalleryPainting> painting) {
    painting_ = std::move(painting);
    queue_draw();
}

void WallGrain::setEnabled(bool enabled) {
    enabled_ = enabled;
    queue_draw();
}

void WallGrain::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    const auto look = VeskWindowRoot::appearanceOf(*this);
    if (!painting_ || !wall_grain::shows(enabled_, look)) return;
    auto file = gallery_images::artURL(painting_->id + ".jpg");
    if (!file) return;
    auto key = wall_grain::keyFor(*file, get_width(), get_height(), get_scale_factor(), look.wall);
    auto image = WallGrainCache::shared().image(key);
    if (!image) return;
    auto bytes = Glib::Bytes::create(image->pixels.data(), image->pixels.size());
    // Grey as RGB for the blend: the texture formats have no single-channel grey.
    std::vector<std::uint8_t> rgb(image->pixels.size() * 3);
    for (std::size_t i = 0; i < image->pixels.size(); ++i) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = image->pixels[i];
    auto texture = Gdk::MemoryTexture::create(image->width, image->height, Gdk::MemoryTexture::Format::R8G8B8,
                                              Glib::Bytes::create(rgb.data(), rgb.size()), image->width * 3);
    const bool linen = key.variant == VeskWall::linen;
    GtkSnapshot* raw = snapshot->gobj();
    gtk_snapshot_push_opacity(raw, linen ? 0.10 : 0.16);
    gtk_snapshot_push_blend(raw, linen ? GSK_BLEND_MODE_MULTIPLY : GSK_BLEND_MODE_SOFT_LIGHT);
    gtk_snapshot_pop(raw);  // the bottom of the blend: what lies beneath
    graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(key.width), static_cast<float>(key.height));
    gtk_snapshot_append_texture(raw, texture->gobj(), &bounds);
    gtk_snapshot_pop(raw);
    gtk_snapshot_pop(raw);
}

}  // namespace vesk
