#pragma once
// The painting of the day cropped to a plate's size, and its blurred, shaded backdrop for the glass
// on the plate. Each image is rendered once on a worker thread into one shared cache of at most
// 25 images, emptied as a whole when full; views redraw when an image arrives.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gdkmm/texture.h>
#include <gtkmm/widget.h>
#include <sigc++/signal.h>

#include "core/base/lifetime.h"
#include "core/gallery/gallery_painting.h"
#include "core/gallery/painting_images.h"

namespace vesk {

// Pixels in cairo's ARGB32 layout (premultiplied, native byte order), rows of width × 4 bytes.
struct PlateImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
};

namespace plate_art {

struct Key {
    std::string paintingID;
    int width = 0, height = 0;  // points, rounded
    double scale = 1;
    bool backdrop = false;
    bool dark = false;  // backdrops only
    auto operator<=>(const Key&) const = default;
};

Key keyFor(const std::string& paintingID, double width, double height, double scale, bool backdrop, bool dark);

// The crop of `file` filling the key's pixel size with the vertical focus kept (0 top, 1 bottom);
// for a backdrop also shaded at top and bottom, dimmed when dark, blurred and saturated. None
// when the size is empty or the file cannot be read. Any thread.
std::optional<PlateImage> render(const std::filesystem::path& file, double focusY, const Key& key);

// The colour matrix (rows of red, green, blue) that sets saturation with Rec. 709 luma weights.
std::array<float, 9> saturation(double amount);

Glib::RefPtr<Gdk::Texture> texture(const PlateImage& image);

}  // namespace plate_art

class PlateArt {
public:
    static constexpr std::size_t kLimit = 25;
    using ArtLookup = std::function<std::optional<std::filesystem::path>(const GalleryPainting& painting)>;

    explicit PlateArt(ArtLookup lookup = painting_images::file);
    PlateArt(const PlateArt&) = delete;
    PlateArt& operator=(const PlateArt&) = delete;

    static PlateArt& shared();

    // The stored image, else none, having started a render unless one runs or the painting has no file.
    Glib::RefPtr<Gdk::Texture> image(const GalleryPainting& painting, double width, double height, double scale,
                                     bool backdrop, bool dark);
    // Emitted on the main loop when an image was stored.
    sigc::signal<void()>& changed() { return changed_; }

    std::size_t count() const { return images_.size(); }
    bool pending(const plate_art::Key& key) const { return pending_.contains(key); }
    bool holds(const plate_art::Key& key) const { return images_.contains(key); }

private:
    ArtLookup lookup_;
    std::map<plate_art::Key, Glib::RefPtr<Gdk::Texture>> images_;
    std::set<plate_art::Key> pending_;
    sigc::signal<void()> changed_;
    Subscriptions imagesChanged_;
    Lifetime life_;
};

// The plain crop of a painting at the widget's size, a flat colour until it is rendered.
class PaintingCrop : public Gtk::Widget {
public:
    explicit PaintingCrop(PlateArt& art = PlateArt::shared());

    void setPainting(std::optional<GalleryPainting> painting);
    bool showsImage() const { return showsImage_; }

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    PlateArt& art_;
    std::optional<GalleryPainting> painting_;
    bool showsImage_ = false;
    Subscriptions artChanged_;
};

}  // namespace vesk
