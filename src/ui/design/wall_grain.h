#pragma once
// The wall's faint texture: a grey, slightly blurred crop of the painting of the day at the
// window's size, blended into the wall. Rendered off the main thread into a small shared cache.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <gdkmm/texture.h>
#include <gtkmm/widget.h>
#include <sigc++/signal.h>

#include "core/base/lifetime.h"
#include "core/gallery/gallery_painting.h"
#include "ui/design/vesk_color.h"

namespace vesk {

struct GreyImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // one byte per pixel, rows without padding
};

namespace wall_grain {

struct Key {
    std::filesystem::path paintingURL;
    int width = 0, height = 0;  // points, multiples of 128
    int scale = 1;              // pixels per point, at most 2
    VeskWall variant = VeskWall::gallery;

    auto operator<=>(const Key&) const = default;
};

// The key of a window: its size rounded up to 128-point steps (at least 128), scale capped at 2.
Key keyFor(const std::filesystem::path& painting, double width, double height, int scale, VeskWall variant);

// The grey image of a key, or none when the file cannot be read or the size is empty. Any thread.
std::optional<GreyImage> render(const Key& key);

// Gaussian blur of one plane of bytes (rows without padding), edges clamped; any thread.
void blurPlane(std::vector<std::uint8_t>& plane, int width, int height, double sigma);

// Whether the grain shows at all: enabled, on linen or in dark mode, without increased contrast.
bool shows(bool enabled, const VeskAppearance& appearance);

}  // namespace wall_grain

// The rendered images, at most three, oldest pushed out first. Main thread.
class WallGrainCache {
public:
    static WallGrainCache& shared();

    // The stored image, else starts one render for the key (once at a time) and answers none.
    std::shared_ptr<const GreyImage> image(const wall_grain::Key& key);
    // The stored image as a texture, made once per image; none (and a render started) as image().
    Glib::RefPtr<Gdk::Texture> texture(const wall_grain::Key& key);
    // Emitted when an image was stored.
    sigc::signal<void()>& changed() { return changed_; }

    bool pending(const wall_grain::Key& key) const { return pending_.contains(key); }
    std::size_t count() const { return images_.size(); }

private:
    std::map<wall_grain::Key, std::shared_ptr<const GreyImage>> images_;
    std::map<wall_grain::Key, Glib::RefPtr<Gdk::Texture>> textures_;
    std::set<wall_grain::Key> pending_;
    std::vector<wall_grain::Key> order_;
    sigc::signal<void()> changed_;
};

// Lays the grain of a painting over the wall behind it, from the top-left corner.
class WallGrain : public Gtk::Widget {
public:
    WallGrain();

    void setPainting(std::optional<GalleryPainting> painting);
    const std::optional<GalleryPainting>& painting() const { return painting_; }
    void setEnabled(bool enabled);

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    std::optional<GalleryPainting> painting_;
    bool enabled_ = true;
    Subscriptions redraws_;
};

}  // namespace vesk
