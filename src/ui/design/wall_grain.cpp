/*
 * Makes a faint grey texture from a painting and blends it into the wall. On a draw, the widget
 * builds a key from its size, scale and wall and asks the shared cache for a texture. A miss
 * starts a detached thread that loads, crops, tones and blurs the picture, then posts the result
 * back to the main loop; the cache stores it and signals, and the widgets draw again. The cache's
 * maps are changed on the main loop, while the pixel work uses local buffers and splits its rows
 * over short-lived threads.
 */
#include "ui/design/wall_grain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdkmm/memorytexture.h>
#include <gtkmm/snapshot.h>

#include "core/base/main_loop.h"
#include "core/gallery/painting_images.h"
#include "ui/design/accessibility.h"
#include "ui/design/window_root.h"

namespace vesk {
namespace wall_grain {
namespace {

constexpr int kStep = 128;
constexpr std::size_t kCacheLimit = 3;

// Runs work(first, last) over bands of [0, rows) on up to four threads; rows are independent.
template <typename Work>
void inBands(int rows, const Work& work) {
    // hardware_concurrency() may answer 0, which the clamp turns into one thread. The band size is
    // rounded up so no row is left over: 10 rows on 4 threads give bands of 3, 3, 3 and 1.
    const int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4);
    const int band = (rows + threads - 1) / threads;
    std::vector<std::thread> helpers;
    // Helpers start at the second band, since the calling thread does the first one itself. The
    // joins below must come before returning, because the callers' lambdas refer to their local
    // variables.
    for (int first = band; first < rows; first += band) helpers.emplace_back(work, first, std::min(rows, first + band));
    work(0, std::min(rows, band));
    for (auto& helper : helpers) helper.join();
}

// A width of 1300 gives 1408, and zero or less gives 128. Window sizes within one step thus share
// a key and do not start a new render.
int roundedUp(double points) { return std::max(kStep, static_cast<int>(std::ceil(points / kStep)) * kStep); }

// Grey tone curve: saturation 0, then brightness and contrast about the middle, then the linen gain.
std::array<std::uint8_t, 256> toneCurve(VeskWall variant) {
    const double contrast = variant == VeskWall::linen ? 0.9 : 1.3;
    const double brightness = variant == VeskWall::linen ? 0 : -0.05;
    const double gain = variant == VeskWall::linen ? 1.25 : 1;
    std::array<std::uint8_t, 256> curve{};
    for (int i = 0; i < 256; ++i) {
        // Grey 128 becomes 112 on the gallery wall and 160 on linen. The inner clamp comes before
        // the gain, so the gain works on a value already within 0 to 1.
        double v = ((i / 255.0 + brightness) - 0.5) * contrast + 0.5;
        v = std::clamp(std::clamp(v, 0.0, 1.0) * gain, 0.0, 1.0);
        curve[i] = static_cast<std::uint8_t>(std::lround(v * 255));
    }
    return curve;
}

template <int Channels>
void lumaRow(const guchar* row, std::uint8_t* dst, int width) {
    for (int x = 0; x < width; ++x) {
        const guchar* p = row + x * Channels;
        // The weights add up to 1024, so the shift by 10 divides by their sum and 512 rounds to
        // nearest; white stays exactly 255.
        dst[x] = static_cast<std::uint8_t>((218u * p[0] + 732u * p[1] + 74u * p[2] + 512u) >> 10);
    }
}

// Rec. 709 luma of every pixel, one byte each.
GreyImage lumaOf(GdkPixbuf* source) {
    // Pixbuf rows may end in padding, so they are addressed by the row stride, while the output is
    // packed at w bytes a row. A fourth channel is stepped over and does not affect the grey.
    const int w = gdk_pixbuf_get_width(source), h = gdk_pixbuf_get_height(source);
    const int channels = gdk_pixbuf_get_n_channels(source), stride = gdk_pixbuf_get_rowstride(source);
    const guchar* pixels = gdk_pixbuf_read_pixels(source);
    GreyImage out{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h)};
    inBands(h, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            const guchar* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
            std::uint8_t* dst = out.pixels.data() + static_cast<std::ptrdiff_t>(y) * w;
            if (channels == 4) lumaRow<4>(row, dst, w);
            else lumaRow<3>(row, dst, w);
        }
    });
    return out;
}

// Target pixel (x, y) samples the source at ((x0 + x + 0.5) / f - 0.5, (y0 + y + 0.5) / f - 0.5), then the curve.
void sampleBilinear(const GreyImage& source, GreyImage& target, double x0, double y0, double f,
                    const std::array<std::uint8_t, 256>& curve) {
    struct Tap {
        int index;
        std::uint32_t weight;  // of the next sample, in 1/256
    };
    // Positions and weights are worked out once per column and once per row, which leaves only
    // integer arithmetic for the inner loop.
    auto taps = [f](int count, double origin, int limit) {
        std::vector<Tap> out(count);
        for (int i = 0; i < count; ++i) {
            double at = std::clamp((origin + i + 0.5) / f - 0.5, 0.0, double(limit - 1));
            // The index stops one short of the last sample so that index + 1 can be read. With 10
            // samples, position 9 becomes index 8 with weight 256, which is wholly sample 9. A
            // single sample gives index 0 and weight 0.
            int index = std::min(static_cast<int>(at), limit - 2 < 0 ? 0 : limit - 2);
            out[i] = {index, static_cast<std::uint32_t>(std::lround((at - index) * 256))};
        }
        return out;
    };
    const auto columns = taps(target.width, x0, source.width);
    const auto rows = taps(target.height, y0, source.height);
    // A source one pixel wide has no right neighbour, so the same sample is read twice; a source
    // one row high is treated alike below.
    const int next = source.width > 1 ? 1 : 0;
    inBands(target.height, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            const std::uint8_t* top = source.pixels.data() + static_cast<std::ptrdiff_t>(rows[y].index) * source.width;
            const std::uint8_t* bottom = source.height > 1 ? top + source.width : top;
            const std::uint32_t wy = rows[y].weight;
            std::uint8_t* dst = target.pixels.data() + static_cast<std::ptrdiff_t>(y) * target.width;
            for (int x = 0; x < target.width; ++x) {
                const int i = columns[x].index;
                const std::uint32_t wx = columns[x].weight;
                std::uint32_t upper = top[i] * (256 - wx) + top[i + next] * wx;
                std::uint32_t lower = bottom[i] * (256 - wx) + bottom[i + next] * wx;
                // The two weight pairs multiply to a total of 65536, hence the shift by 16 with
                // half of that added for rounding. The largest sum, 255 * 65536 + 32768, still
                // fits in 32 bits.
                dst[x] = curve[(upper * (256 - wy) + lower * wy + 32768) >> 16];
            }
        }
    });
}

// Normalised Gaussian weights in 1/65536 over ±3σ.
std::vector<std::uint32_t> kernel(double sigma) {
    // Sigma 0.5 gives radius 2 and five weights; sigma 1.2 gives radius 4 and nine.
    int radius = std::max(1, static_cast<int>(std::ceil(sigma * 3)));
    std::vector<double> weights(2 * radius + 1);
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += weights[i + radius] = std::exp(-(i * i) / (2 * sigma * sigma));
    std::vector<std::uint32_t> out(weights.size());
    std::uint32_t total = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) total += out[i] = static_cast<std::uint32_t>(weights[i] / sum * 65536);
    // Truncating each weight leaves the total slightly short. The centre takes the remainder, so
    // the sum is exactly 65536 and a flat area keeps its grey through the blur.
    out[radius] += 65536 - total;
    return out;
}

// Blur along each row, edges clamped; the interior runs without bounds checks.
void blurRows(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out, int width, int height,
              const std::vector<std::uint32_t>& weights) {
    const int radius = static_cast<int>(weights.size() / 2);
    inBands(height, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            const std::uint8_t* src = in.data() + static_cast<std::ptrdiff_t>(y) * width;
            std::uint8_t* dst = out.data() + static_cast<std::ptrdiff_t>(y) * width;
            auto clamped = [&](int x) {
                std::uint32_t acc = 32768;
                for (int k = -radius; k <= radius; ++k) acc += weights[k + radius] * src[std::clamp(x + k, 0, width - 1)];
                return static_cast<std::uint8_t>(acc >> 16);
            };
            // The edge loops also cover rows too short for an interior. With width 5 and radius 4,
            // this loop does columns 0 to 3, the middle one nothing, and the last one column 4.
            for (int x = 0; x < std::min(radius, width); ++x) dst[x] = clamped(x);
            for (int x = radius; x < width - radius; ++x) {
                std::uint32_t acc = 32768;
                for (int k = -radius; k <= radius; ++k) acc += weights[k + radius] * src[x + k];
                dst[x] = static_cast<std::uint8_t>(acc >> 16);
            }
            for (int x = std::max(width - radius, radius); x < width; ++x) dst[x] = clamped(x);
        }
    });
}

// Blur down the columns a whole row at a time, so memory is read in order.
void blurColumns(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out, int width, int height,
                 const std::vector<std::uint32_t>& weights) {
    const int radius = static_cast<int>(weights.size() / 2);
    inBands(height, [&](int first, int last) {
        // One accumulator row per band, so the threads do not write to the same sums.
        std::vector<std::uint32_t> acc(width);
        for (int y = first; y < last; ++y) {
            std::fill(acc.begin(), acc.end(), 32768u);
            for (int k = -radius; k <= radius; ++k) {
                const std::uint8_t* src = in.data() + static_cast<std::ptrdiff_t>(std::clamp(y + k, 0, height - 1)) * width;
                const std::uint32_t w = weights[k + radius];
                for (int x = 0; x < width; ++x) acc[x] += w * src[x];
            }
            std::uint8_t* dst = out.data() + static_cast<std::ptrdiff_t>(y) * width;
            for (int x = 0; x < width; ++x) dst[x] = static_cast<std::uint8_t>(acc[x] >> 16);
        }
    });
}

}  // namespace

Key keyFor(const std::filesystem::path& painting, double width, double height, int scale, VeskWall variant) {
    return {painting, roundedUp(width), roundedUp(height), std::clamp(scale, 1, 2), variant};
}

void blurPlane(std::vector<std::uint8_t>& plane, int width, int height, double sigma) {
    if (width <= 0 || height <= 0 || sigma <= 0) return;
    // A Gaussian splits into a horizontal and a vertical pass, which costs two short kernels per
    // pixel instead of a square one. The first pass needs a separate target because neighbours
    // must still be read unblurred. The plane must hold width * height bytes.
    const auto weights = kernel(sigma);
    std::vector<std::uint8_t> scratch(plane.size());
    blurRows(plane, scratch, width, height, weights);
    blurColumns(scratch, plane, width, height, weights);
}

bool shows(bool enabled, const VeskAppearance& appearance) {
    return enabled && (appearance.wall == VeskWall::linen || appearance.dark) && !appearance.highContrast;
}

std::optional<GreyImage> render(const Key& key) {
    // The key is in points; from here on, sizes are in pixels.
    const int W = static_cast<int>(std::lround(key.width * key.scale));
    const int H = static_cast<int>(std::lround(key.height * key.scale));
    if (W <= 0 || H <= 0) return std::nullopt;
    GdkPixbuf* source = gdk_pixbuf_new_from_file(key.paintingURL.c_str(), nullptr);
    if (!source) return std::nullopt;
    const GreyImage luma = lumaOf(source);
    g_object_unref(source);
    // Cover the target, then crop 30% from the left and 60% from the bottom of what does not fit.
    const double f = std::max(double(W) / luma.width, double(H) / luma.height);
    // A 2000 by 1000 picture for a 1024 by 1024 target is scaled by 1.024 to 2048 by 1024. Of the
    // 1024 surplus columns, 307.2 are cut at the left, and y0 is 0.
    const double x0 = 0.3 * (luma.width * f - W), y0 = 0.4 * (luma.height * f - H);
    GreyImage image{W, H, std::vector<std::uint8_t>(static_cast<std::size_t>(W) * H)};
    sampleBilinear(luma, image, x0, y0, f, toneCurve(key.variant));

    // Sigma grows with the scale so the softness stays the same in points: linen uses 0.6 pixels
    // at scale 1 and 1.2 at scale 2.
    blurPlane(image.pixels, W, H, key.scale * (key.variant == VeskWall::linen ? 0.6 : 0.5));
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
    // Marked before the thread starts, so repeated draws during the render do not start another
    // for the same key.
    pending_.insert(key);
    // The thread works from its own copy of the key and leaves the members alone; they are changed
    // in the posted step.
    std::thread([this, key] {
        auto rendered = wall_grain::render(key);
        main_loop::post([this, key, rendered = std::move(rendered)]() mutable {
            // Cleared before the result is checked, so a failed render does not block the key: the
            // next request tries again. A failure sends no signal and so causes no redraw by
            // itself.
            pending_.erase(key);
            if (!rendered) return;
            order_.push_back(key);
            images_[key] = std::make_shared<const GreyImage>(std::move(*rendered));
            // Order is by time of storing, not of last use. The fourth image pushes out the first
            // together with its texture; a caller still holding the shared pointer keeps its image
            // alive.
            while (order_.size() > wall_grain::kCacheLimit) {
                images_.erase(order_.front());
                textures_.erase(order_.front());
                order_.erase(order_.begin());
            }
            changed_.emit();
        });
    }).detach();
    return nullptr;
}

Glib::RefPtr<Gdk::Texture> WallGrainCache::texture(const wall_grain::Key& key) {
    if (auto found = textures_.find(key); found != textures_.end()) return found->second;
    auto grey = image(key);
    if (!grey) return nullptr;
    // Grey as RGB for the blend: the texture formats have no single-channel grey.
    std::vector<std::uint8_t> rgb(grey->pixels.size() * 3);
    // Each grey byte is written three times, so the row stride below is width * 3 without padding.
    // The bytes object copies the buffer, which may then go out of scope.
    for (std::size_t i = 0; i < grey->pixels.size(); ++i) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = grey->pixels[i];
    auto made = Gdk::MemoryTexture::create(grey->width, grey->height, Gdk::MemoryTexture::Format::R8G8B8,
                                           Glib::Bytes::create(rgb.data(), rgb.size()), grey->width * 3);
    textures_[key] = made;
    return made;
}

WallGrain::WallGrain() {
    // The pointer passes through to whatever lies beneath. The cache's signal carries no key, so a
    // stored image redraws this widget even if it belongs to another one.
    set_can_target(false);
    accessibility::hide(*this);
    redraws_ += WallGrainCache::shared().changed().connect([this] { queue_draw(); });
    redraws_ += painting_images::changed().connect([this] { queue_draw(); });
}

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
    auto file = painting_images::file(*painting_);
    if (!file) return;
    auto key = wall_grain::keyFor(*file, get_width(), get_height(), get_scale_factor(), look.wall);
    auto texture = WallGrainCache::shared().texture(key);
    // The usual case on the first draw of a new key: nothing is painted now, and the cache's
    // signal brings the widget back here once the image is stored.
    if (!texture) return;
    const bool linen = key.variant == VeskWall::linen;
    GtkSnapshot* raw = snapshot->gobj();
    gtk_snapshot_push_opacity(raw, linen ? 0.10 : 0.16);
    // Uses the key's rounded size instead of the widget's, so the texture is not stretched: a
    // widget 1300 points wide draws it 1408 wide, and resizing within a step leaves the grain in
    // place.
    graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(key.width), static_cast<float>(key.height));
    gtk_snapshot_push_blend(raw, linen ? GSK_BLEND_MODE_MULTIPLY : GSK_BLEND_MODE_SOFT_LIGHT);
    // The bottom of the blend: the wall this lies on (against nothing the grain would paint grey).
    VeskRGBA wall = vesk_color::value(VeskColor::Token::wall, look);
    GdkRGBA under{static_cast<float>(wall.red), static_cast<float>(wall.green), static_cast<float>(wall.blue), 1};
    gtk_snapshot_append_color(raw, &under, &bounds);
    // This first pop ends the bottom layer and begins the top one. The next pop closes the blend
    // and the last one the opacity, so the order of these calls is fixed.
    gtk_snapshot_pop(raw);
    gtk_snapshot_append_texture(raw, texture->gobj(), &bounds);
    gtk_snapshot_pop(raw);
    gtk_snapshot_pop(raw);
}

}  // namespace vesk
