#include "ui/design/activity_ring.h"

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include <gtkmm/snapshot.h>

#include "ui/design/accessibility.h"
#include "ui/design/cairo_shapes.h"
#include "ui/design/metrics.h"
#include "ui/design/window_root.h"

namespace vesk {
namespace activity_ring {

Geometry geometry(double s) {
    if (s < 18) return {3, 0.27 * s + 3};
    if (s < 20) return {3, 8};
    if (s < 25) return {4, 9};
    if (s < 32) return {4, 11};
    return {4, 13};
}

}  // namespace activity_ring

namespace {

using cairo_shapes::roundedRect;

constexpr double kChange = 0.18;
constexpr double kBreath = 1.6;

// Separable Gaussian over one channel; outside the image counts as clear.
void blur(std::vector<float>& values, int w, int h, double sigma) {
    const int reach = static_cast<int>(std::ceil(3 * sigma));
    std::vector<float> kernel(2 * reach + 1);
    float total = 0;
    for (int i = -reach; i <= reach; ++i) total += kernel[i + reach] = static_cast<float>(std::exp(-i * i / (2 * sigma * sigma)));
    for (auto& k : kernel) k /= total;
    std::vector<float> pass(values.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float sum = 0;
            for (int i = std::max(-reach, -x); i <= std::min(reach, w - 1 - x); ++i) sum += kernel[i + reach] * values[y * w + x + i];
            pass[y * w + x] = sum;
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float sum = 0;
            for (int i = std::max(-reach, -y); i <= std::min(reach, h - 1 - y); ++i) sum += kernel[i + reach] * pass[(y + i) * w + x];
            values[y * w + x] = sum;
        }
    }
}

std::map<std::string, Glib::RefPtr<Gdk::Texture>>& glowCache() {
    static std::map<std::string, Glib::RefPtr<Gdk::Texture>> cache;
    return cache;
}

Glib::RefPtr<Gdk::Texture> drawGlow(int w, int h, GlowBox box, double radius, const VeskRGBA& colour, int scale) {
    // The outer shape as a mask, blurred like a shadow of blur 12 (sigma half of it).
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* cairo = cairo_create(mask);
    const double grow = 3.0 * scale;
    roundedRect(cairo, box.x * scale - grow, box.y * scale - grow, box.width * scale + 2 * grow,
                box.height * scale + 2 * grow, (radius + 3) * scale);
    cairo_fill(cairo);
    cairo_destroy(cairo);
    cairo_surface_flush(mask);
    std::vector<float> alpha(static_cast<std::size_t>(w) * h);
    const int maskStride = cairo_image_surface_get_stride(mask);
    const unsigned char* maskData = cairo_image_surface_get_data(mask);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) alpha[y * w + x] = maskData[y * maskStride + x] / 255.0f;
    }
    cairo_surface_destroy(mask);
    blur(alpha, w, h, 6.0 * scale);

    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    const int stride = cairo_image_surface_get_stride(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            const double a = std::clamp(alpha[y * w + x] * colour.alpha, 0.0, 1.0);
            auto byte = [a](double c) { return static_cast<std::uint32_t>(std::lround(c * a * 255)); };
            row[x] = byte(1) << 24 | byte(colour.red) << 16 | byte(colour.green) << 8 | byte(colour.blue);
        }
    }
    cairo_surface_mark_dirty(image);
    cairo = cairo_create(image);
    cairo_set_operator(cairo, CAIRO_OPERATOR_CLEAR);
    roundedRect(cairo, box.x * scale, box.y * scale, box.width * scale, box.height * scale, radius * scale);
    cairo_fill(cairo);
    cairo_destroy(cairo);
    cairo_surface_flush(image);

    GBytes* bytes = g_bytes_new(data, static_cast<gsize>(stride) * h);
    GdkTexture* texture = gdk_memory_texture_new(w, h, GDK_MEMORY_DEFAULT, bytes, stride);
    g_bytes_unref(bytes);
    cairo_surface_destroy(image);
    return Glib::wrap(texture);
}

}  // namespace

std::string GlowImages::key(double width, double height, GlowBox box, double radius, const VeskRGBA& colour, int scale) {
    char text[288];  // eleven doubles of up to 24 characters, an int and the separators
    std::snprintf(text, sizeof text, "%.17g,%.17g|%.17g,%.17g,%.17g,%.17g|%.17g|%.17g,%.17g,%.17g,%.17g|%d", width, height,
                  box.x, box.y, box.width, box.height, radius, colour.red, colour.green, colour.blue, colour.alpha, scale);
    return text;
}

std::size_t GlowImages::count() { return glowCache().size(); }

Glib::RefPtr<Gdk::Texture> GlowImages::image(double width, double height, GlowBox box, double radius,
                                              const VeskRGBA& colour, int scale) {
    const std::string name = key(width, height, box, radius, colour, scale);
    auto& cache = glowCache();
    if (auto found = cache.find(name); found != cache.end()) return found->second;
    const int w = static_cast<int>(std::ceil(width * scale)), h = static_cast<int>(std::ceil(height * scale));
    if (w <= 0 || h <= 0) return {};
    auto texture = drawGlow(w, h, box, radius, colour, scale);
    if (cache.size() > kLimit) cache.clear();
    cache[name] = texture;
    return texture;
}

ActivityRing::ActivityRing(double sealSize, State state, int flickerToken)
    : sealSize_(sealSize), state_(state), token_(flickerToken) {
    accessibility::hide(*this);
    set_can_target(false);
    from_ = breathing(state, false, 0);
}

void ActivityRing::setSealSize(double sealSize) {
    if (std::exchange(sealSize_, sealSize) == sealSize) return;
    queue_resize();
}

void ActivityRing::setState(State state) {
    if (state == state_) return;
    from_ = opacities();
    state_ = state;
    changedAt_ = activity_phase::elapsed();
    queue_draw();
    // Without focus nothing ticks: draw the settled state once the change is over.
    settled_.once(std::chrono::milliseconds(static_cast<unsigned>(kChange * 1000) + 20), [this] { queue_draw(); });
}

void ActivityRing::setFlickerToken(int token) {
    if (std::exchange(token_, token) == token) return;
    if (isLive() && state_ == State::running && !reduceMotion() && flicker_.trigger()) queue_draw();
}

ActivityRing::Opacities ActivityRing::breathing(State state, bool moving, double time) {
    if (state == State::quiet) return {0.45, 0};
    if (!moving) return {1, 0.7};
    const double u = std::fmod(std::max(time, 0.0), 2 * kBreath);
    const double p = VeskAnimation{VeskAnimation::Curve::easeInOut, kBreath}.progress(u < kBreath ? u : 2 * kBreath - u);
    return {0.7 + 0.3 * p, 0.45 + 0.45 * p};
}

ActivityRing::Opacities ActivityRing::opacities() const {
    const Opacities target = breathing(state_, isLive() && !reduceMotion(), phaseTime());
    if (changedAt_ < 0) return target;
    const double t = activity_phase::elapsed() - changedAt_;
    if (t >= kChange) return target;
    const double p = VeskAnimation{VeskAnimation::Curve::easeInOut, kChange}.progress(t);
    return {from_.ring + (target.ring - from_.ring) * p, from_.glow + (target.glow - from_.glow) * p};
}

int ActivityRing::length(Gtk::Orientation) const { return static_cast<int>(std::ceil(sealSize_ + 2 * kMargin)); }

void ActivityRing::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    const double w = get_width(), h = get_height();
    if (w <= 0 || h <= 0) return;
    const auto [outset, radius] = activity_ring::geometry(sealSize_);
    const GlowBox box{(w - sealSize_) / 2 - outset, (h - sealSize_) / 2 - outset, sealSize_ + 2 * outset,
                      sealSize_ + 2 * outset};
    const VeskAppearance look = VeskWindowRoot::appearanceOf(*this);
    const Opacities shown = opacities();
    snapshot->push_opacity(flicker_.opacity());
    if (shown.glow > 0) {
        const int scale = std::max(get_scale_factor(), 1);
        if (auto glow = GlowImages::image(w, h, box, radius, vesk_color::value(VeskColor::Token::glow, look), scale)) {
            snapshot->push_opacity(shown.glow);
            const graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, float(w), float(h));
            gtk_snapshot_append_texture(snapshot->gobj(), glow->gobj(), &bounds);
            snapshot->pop();
        }
    }
    auto context = snapshot->append_cairo(Gdk::Rectangle(0, 0, get_width(), get_height()));
    cairo_t* cairo = context->cobj();
    const VeskRGBA brass = vesk_color::value(VeskColor::Token::brassOnWall, look);
    cairo_set_source_rgba(cairo, brass.red, brass.green, brass.blue, brass.alpha * shown.ring);
    cairo_set_line_width(cairo, 1.5);
    roundedRect(cairo, box.x - 0.75, box.y - 0.75, box.width + 1.5, box.height + 1.5, radius + 0.75);
    cairo_stroke(cairo);
    snapshot->pop();
}

}  // namespace vesk
