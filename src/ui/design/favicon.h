#pragma once
// Site icons set so they never vanish into what is under them: each icon is measured once (how
// much of its square it covers, how light it is, how light its outline is) and shown plain, with
// a hairline, or on a light or dark plate. A page without an icon gets a lettered tile in its
// host's pigment, or a globe for local, numeric and unencrypted addresses.

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include <gdkmm/texture.h>
#include <gtkmm/widget.h>
#include <sigc++/signal.h>

#include "core/base/lifetime.h"
#include "core/base/serial_queue.h"
#include "core/favicons/favicon_link.h"
#include "core/seals/seal_pigment.h"
#include "ui/design/fixed_size.h"
#include "ui/design/vesk_color.h"

namespace vesk {

namespace favicon_appearance {

// An icon stretched over 16 × 16 pixels, straight (not premultiplied) RGBA.
struct Sample {
    std::array<std::uint8_t, 16 * 16 * 4> rgba{};
};
// None when the bytes are no readable image.
std::optional<Sample> sample(std::string_view imageBytes);

// Share of pixels at least half opaque; 1 without a sample.
double coverage(const std::optional<Sample>& sample);
// Alpha-weighted mean relative luminance of pixels above 5 % opacity.
std::optional<double> averageLuminance(const std::optional<Sample>& sample);
// The same over the outline: opaque pixels on the first or last row, or beside a transparent one.
std::optional<double> edgeLuminance(const std::optional<Sample>& sample);

struct Analysis {
    double luminance = 0, coverage = 0, edge = 0;
    bool operator==(const Analysis&) const = default;
};
// None when the icon has no pixel above 5 % opacity or cannot be read. Any thread.
std::optional<Analysis> analyse(std::string_view imageBytes);

enum class Treatment { darkPlate, lightPlate, plain, outlined };
// How an analysed icon is set on a surface colour.
Treatment treatment(const Analysis& analysis, const VeskColor& surface, bool dark, VeskWall wall);
VeskRGBA plateColor(Treatment plate, const VeskColor& surface, bool dark, VeskWall wall);
// The hairline around icons that are not plain.
VeskRGBA hairlineColor(const VeskColor& surface, const VeskAppearance& appearance);

struct Fallback {
    enum class Kind { letter, symbol };
    Kind kind = Kind::symbol;
    std::string letter;
    SealPigment pigment = SealPigment::ultramarine;
    bool operator==(const Fallback&) const = default;
};
Fallback fallback(const std::optional<std::string>& pageURL);
// The tile colour of a letter fallback: its pigment mixed into light paper.
VeskRGBA letterTile(SealPigment pigment, VeskWall wall);

}  // namespace favicon_appearance

// Measurements of icons, keyed by a digest of their image bytes; the 512 most recently asked for
// are kept. Main thread; measuring runs on worker threads.
class FaviconLuminanceCache {
public:
    static constexpr std::size_t kCapacity = 512;
    static FaviconLuminanceCache& shared();

    // The published analysis, else queues a measurement (once at a time per image) and answers none.
    std::optional<favicon_appearance::Analysis> analysis(const SiteIcon& icon);
    // The same for an image whose key (keyOf its bytes) the caller keeps.
    std::optional<favicon_appearance::Analysis> analysis(const std::string& key, const std::string& png);
    bool pending(const SiteIcon& icon) const;
    std::size_t count() const { return entries_.size(); }
    // Emitted when an analysis was stored.
    sigc::signal<void()>& changed() { return changed_; }

    static std::string keyOf(std::string_view imageBytes);

private:
    struct Entry {
        std::string key;
        favicon_appearance::Analysis analysis;
    };
    std::list<Entry> entries_;  // most recent first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
    std::set<std::string> pending_;
    sigc::signal<void()> changed_;
    SerialQueue measuring_{"favicon luminance"};  // one thread for every icon
};

// A site's icon tile of `size` points on a surface colour.
class FaviconView : public FixedSize {
public:
    FaviconView(double size, VeskColor surface);

    void setIcon(SiteIconPointer icon);
    void setPageURL(std::optional<std::string> pageURL);
    void setSurface(VeskColor surface);

    // What the tile shows now: a treatment with an icon, else nothing (a fallback shows).
    std::optional<favicon_appearance::Treatment> treatment() const;

protected:
    int length(Gtk::Orientation orientation) const override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    void drawFallback(const Glib::RefPtr<Gtk::Snapshot>& snapshot);

    double size_;
    VeskColor surface_;
    SiteIconPointer icon_;
    std::string iconKey_;  // the luminance cache's key of the icon, hashed once
    Glib::RefPtr<Gdk::Texture> texture_;
    std::optional<std::string> pageURL_;
    Subscriptions measured_;
};

}  // namespace vesk
