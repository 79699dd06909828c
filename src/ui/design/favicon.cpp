/*
 * Decides how a site's icon is drawn on a given surface, and draws it. Image bytes are reduced to
 * a small sample, and the sample to three numbers that the cache measures on a worker and keeps by
 * digest. When drawing, the view asks the cache, shows the icon plain until an answer is stored,
 * and is redrawn by the cache's signal. Without a decodable icon it takes a letter or a globe from
 * the page address. Colours depend on the window's appearance, so they are worked out at each
 * drawing and not stored with the measurements.
 */
#include "ui/design/favicon.h"

#include <cmath>
#include <map>
#include <tuple>
#include <utility>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/snapshot.h>
#include <pango/pangocairo.h>

#include "core/base/main_loop.h"
#include "ui/design/accessibility.h"
#include "ui/design/cairo_shapes.h"
#include "ui/design/kept_textures.h"
#include "ui/design/symbols.h"
#include "ui/design/window_root.h"

namespace vesk {
namespace favicon_appearance {
namespace {

constexpr int kSide = 16;

// Turns an sRGB channel from 0 to 1 into linear light, as the relative luminance formula needs
// before channels are weighted.
double linear(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// Positions outside the square count as transparent, so opaque pixels in the outer columns and
// rows have a transparent neighbour and belong to the outline.
double alphaAt(const Sample& s, int x, int y) {
    if (x < 0 || y < 0 || x >= kSide || y >= kSide) return 0;
    return s.rgba[(y * kSide + x) * 4 + 3] / 255.0;
}

// Unlike alphaAt(), this does not check its range: x and y must lie between 0 and 15.
double luminanceAt(const Sample& s, int x, int y) {
    const std::uint8_t* p = &s.rgba[(y * kSide + x) * 4];
    return 0.2126 * linear(p[0] / 255.0) + 0.7152 * linear(p[1] / 255.0) + 0.0722 * linear(p[2] / 255.0);
}

// Averages the luminance of the pixels that `counts` accepts, each weighted by its alpha. A white
// opaque pixel and a black one of alpha 0.5 give 1 / 1.5, about 0.67. With no accepted pixel the
// weight stays 0 and there is no answer, which also avoids dividing by zero.
template <typename Counts>
std::optional<double> weightedLuminance(const Sample& s, Counts counts) {
    double sum = 0, weight = 0;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            if (!counts(x, y)) continue;
            const double a = alphaAt(s, x, y);
            sum += a * luminanceAt(s, x, y);
            weight += a;
        }
    }
    if (weight <= 0) return std::nullopt;
    return sum / weight;
}

// Relies on the order of the Token enum: paper and whatever is declared after it count as the
// family. Moving or inserting tokens there changes the plate colours.
bool isPaperFamily(VeskColor::Token token) { return static_cast<int>(token) >= static_cast<int>(VeskColor::Token::paper); }

}  // namespace

std::optional<Sample> sample(std::string_view imageBytes) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    const bool written = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(imageBytes.data()),
                                                 imageBytes.size(), nullptr);
    // Runs even after a failed write, because a loader has to be closed before its last reference
    // is dropped.
    const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* decoded = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    std::optional<Sample> result;
    if (decoded) {
        // Ensures four channels per pixel, which the row copy below takes for granted. An image
        // that has no alpha becomes fully opaque.
        GdkPixbuf* withAlpha = gdk_pixbuf_add_alpha(decoded, false, 0, 0, 0);
        GdkPixbuf* small = gdk_pixbuf_scale_simple(withAlpha, kSide, kSide, GDK_INTERP_BILINEAR);
        if (small) {
            result.emplace();
            const int stride = gdk_pixbuf_get_rowstride(small);
            const guchar* pixels = gdk_pixbuf_read_pixels(small);
            for (int y = 0; y < kSide; ++y) {
                // Copied row by row, since a pixbuf's rows may be padded beyond their 64 bytes of
                // pixels.
                std::copy_n(pixels + y * stride, kSide * 4, result->rgba.begin() + y * kSide * 4);
            }
            g_object_unref(small);
        }
        g_object_unref(withAlpha);
    }
    // The loader owns the decoded pixbuf, so it is released only after the scaled copy has been
    // read.
    g_object_unref(loader);
    return result;
}

double coverage(const std::optional<Sample>& s) {
    if (!s) return 1;
    int covered = 0;
    // Adds 1 for each pixel with an alpha byte of 128 or more. For the 0.6 limit in treatment(),
    // 154 such pixels of 256 are enough (0.602) and 153 are not (0.598).
    for (int i = 0; i < kSide * kSide; ++i) covered += s->rgba[i * 4 + 3] >= 128;
    return covered / 256.0;
}

std::optional<double> averageLuminance(const std::optional<Sample>& s) {
    if (!s) return std::nullopt;
    return weightedLuminance(*s, [&](int x, int y) { return alphaAt(*s, x, y) > 0.05; });
}

std::optional<double> edgeLuminance(const std::optional<Sample>& s) {
    if (!s) return std::nullopt;
    return weightedLuminance(*s, [&](int x, int y) {
        // Fainter pixels never belong to the outline. An icon made only of such pixels has no edge
        // luminance, and analyse() then uses its average instead.
        if (alphaAt(*s, x, y) <= 0.5) return false;
        if (y == 0 || y == kSide - 1) return true;
        return alphaAt(*s, x - 1, y) < 0.5 || alphaAt(*s, x + 1, y) < 0.5 || alphaAt(*s, x, y - 1) < 0.5 ||
               alphaAt(*s, x, y + 1) < 0.5;
    });
}

std::optional<Analysis> analyse(std::string_view imageBytes) {
    const auto s = sample(imageBytes);
    const auto luminance = averageLuminance(s);
    // Covers both unreadable bytes and an icon that is practically invisible, so the sample is
    // known to exist below.
    if (!luminance) return std::nullopt;
    return Analysis{*luminance, coverage(s), edgeLuminance(s).value_or(*luminance)};
}

// Compares the icon's tone with the surface by contrast ratio, and acts only below 1.8. On a
// surface of luminance 1, a tone of 0.9 gives 1.05 / 0.95, about 1.1: an icon covering 0.9 of its
// square is outlined, while one covering 0.5 gets a dark plate. A sparse icon of tone 0.02 on a
// surface of luminance 0.03 gets a light plate.
Treatment treatment(const Analysis& analysis, const VeskColor& surface, bool dark, VeskWall wall) {
    // A sparse icon is judged by all its visible pixels, a well-filled one by its outline, which
    // is what meets the surface.
    const double tone = analysis.coverage < 0.6 ? analysis.luminance : analysis.edge;
    const VeskRGBA under = surface.resolved(VeskAppearance{.dark = dark, .wall = wall});
    const double a = under.alpha;
    // A translucent surface is taken as lying over white: each channel becomes c * a + 1 - a, so
    // alpha 0 counts as pure white.
    const double s = VeskRGBA{under.red * a + 1 - a, under.green * a + 1 - a, under.blue * a + 1 - a}.luminance();
    const double contrast = (std::max(tone, s) + 0.05) / (std::min(tone, s) + 0.05);
    if (contrast >= 1.8) return Treatment::plain;
    if (analysis.coverage >= 0.6) return Treatment::outlined;
    return tone < 0.4 ? Treatment::lightPlate : Treatment::darkPlate;
}

// Expects one of the two plates; any other treatment would get the dark plate's colour. Outside
// the cool case `dark` makes no difference.
VeskRGBA plateColor(Treatment plate, const VeskColor& surface, bool dark, VeskWall wall) {
    const bool light = plate == Treatment::lightPlate;
    const bool cool = wall == VeskWall::gallery || (isPaperFamily(surface.token) && dark);
    if (!cool) return VeskRGBA::hex(light ? 0xF6EFE1 : 0x322F29);
    if (dark) return VeskRGBA::hex(light ? 0xE6EEF7 : 0x1A2638);
    return VeskRGBA::hex(light ? 0xF3F6FA : 0x1F2B3D);
}

VeskRGBA hairlineColor(const VeskColor& surface, const VeskAppearance& appearance) {
    // Only a fully opaque wall counts here; a translucent one gets the ink hairline like the other
    // surfaces.
    if (surface.token == VeskColor::Token::wall && surface.alpha == 1) {
        return VeskColor{VeskColor::Token::onWall, 0.55}.resolved(appearance);
    }
    return VeskColor{VeskColor::Token::ink, 0.35}.resolved(appearance);
}

Fallback fallback(const std::optional<std::string>& pageURL) {
    // An empty result is the default Fallback, whose kind is symbol, so each early return here
    // leads to the globe.
    if (!pageURL) return {};
    GUri* uri = g_uri_parse(pageURL->c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return {};
    const char* rawHost = g_uri_get_host(uri);
    gchar* lowerScheme = g_ascii_strdown(g_uri_get_scheme(uri), -1);
    gchar* lowerHost = rawHost ? g_utf8_strdown(rawHost, -1) : nullptr;
    // The host pointer belongs to the parsed address, so copies are taken before that is released.
    // An address without a host leaves an empty string and ends as a globe.
    std::string host = lowerHost ? lowerHost : "", scheme = lowerScheme;
    g_free(lowerHost);
    g_free(lowerScheme);
    g_uri_unref(uri);

    // Holds for hosts made of digits and dots alone, such as 127.0.0.1.
    const bool numeric = !host.empty() && host.find_first_not_of("0123456789.") == std::string::npos;
    if (host.empty() || host == "localhost" || host.ends_with(".localhost") || numeric || scheme == "http") return {};
    if (host.starts_with("www.")) host.erase(0, 4);
    // Stays when the host has no letter or digit at all.
    std::string letter = "·";
    for (const char* p = host.c_str(); *p; p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        if (!g_unichar_isalnum(c)) continue;
        // Works on the whole UTF-8 character, not one byte. The upper case may be longer than one
        // character: ß becomes SS.
        gchar* upper = g_utf8_strup(p, g_utf8_next_char(p) - p);
        letter = upper;
        g_free(upper);
        break;
    }
    return {Fallback::Kind::letter, letter, seal_pigment::hashed(host)};
}

VeskRGBA letterTile(SealPigment pigment, VeskWall wall) {
    const VeskRGBA p = seal_pigment::rgba(pigment);
    const VeskRGBA paper = vesk_color::value(VeskColor::Token::paper, {.dark = false, .wall = wall});
    // An opaque pigment makes up 18 % of the mix. A pigment channel of 0.2 on a paper channel of 1
    // gives 0.036 + 0.82 = 0.856. Paper is taken from the light look even in a dark window, so the
    // tile does not change with it.
    const double k = 0.18 * p.alpha;
    return {p.red * k + paper.red * (1 - k), p.green * k + paper.green * (1 - k), p.blue * k + paper.blue * (1 - k), 1};
}

}  // namespace favicon_appearance

FaviconLuminanceCache& FaviconLuminanceCache::shared() {
    static FaviconLuminanceCache cache;
    return cache;
}

// Identical bytes give the same key, so sites that share an icon share one measurement. The whole
// image is hashed on each call, which is why callers that draw often keep the key.
std::string FaviconLuminanceCache::keyOf(std::string_view imageBytes) {
    gchar* digest = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(imageBytes.data()),
                                                imageBytes.size());
    std::string key = digest;
    g_free(digest);
    return key;
}

bool FaviconLuminanceCache::pending(const SiteIcon& icon) const { return pending_.contains(keyOf(icon.png)); }

std::optional<favicon_appearance::Analysis> FaviconLuminanceCache::analysis(const SiteIcon& icon) {
    return analysis(keyOf(icon.png), icon.png);
}

std::optional<favicon_appearance::Analysis> FaviconLuminanceCache::analysis(const std::string& key, const std::string& png) {
    if (auto found = index_.find(key); found != index_.end()) {
        // Moves the entry to the front as the most recently used. Splicing keeps list iterators
        // valid, so the index needs no update.
        entries_.splice(entries_.begin(), entries_, found->second);
        return found->second->analysis;
    }
    if (pending_.contains(key)) return std::nullopt;
    pending_.insert(key);
    // The worker gets its own copy of the bytes, since the caller's icon may be replaced before it
    // runs.
    measuring_.async([png] { return favicon_appearance::analyse(png); },
                     [this, key](std::optional<favicon_appearance::Analysis> measured) {
                         // Cleared whatever the outcome. An image that could not be measured is
                         // not stored and emits no signal, so the next request for it queues a new
                         // attempt.
                         pending_.erase(key);
                         if (!measured || index_.contains(key)) return;
                         entries_.push_front({key, *measured});
                         index_[key] = entries_.begin();
                         while (entries_.size() > kCapacity) {
                             // The index entry goes first, because its key is read from the list
                             // entry that is removed next.
                             index_.erase(entries_.back().key);
                             entries_.pop_back();
                         }
                         // Emitted last, so that a listener asking again at once finds the new
                         // entry.
                         changed_.emit();
                     });
    return std::nullopt;
}

namespace {

using cairo_shapes::roundedRect;
using cairo_shapes::setSource;

GskRoundedRect tileShape(double size) {
    GskRoundedRect shape;
    const graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(size), static_cast<float>(size));
    gsk_rounded_rect_init_from_rect(&shape, &bounds, static_cast<float>(size * 0.22));
    return shape;
}

// A letter tile's text, laid out once per letter and size on one context that each drawing
// brings up to date as a new one would be: a layout of its own per tile drawn shapes it again.
PangoLayout* letterLayout(cairo_t* cairo, const std::string& letter, double size) {
    static PangoFontMap* fonts = nullptr;
    static PangoContext* context = nullptr;
    static std::map<std::pair<std::string, double>, PangoLayout*> layouts;
    PangoFontMap* current = pango_cairo_font_map_get_default();
    // Layouts and context belong to one font map. When the default map changes they are all
    // dropped and built anew; the first call also passes here, as `fonts` is still null.
    if (current != fonts) {
        for (auto& [key, layout] : layouts) g_object_unref(layout);
        layouts.clear();
        if (context) g_object_unref(context);
        fonts = current;
        context = pango_font_map_create_context(fonts);
    }
    pango_cairo_update_context(cairo, context);
    auto key = std::make_pair(letter, size);
    // The cache keeps the reference, so callers must not release the layout they get.
    if (auto found = layouts.find(key); found != layouts.end()) return found->second;
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* font = pango_font_description_from_string("serif");
    pango_font_description_set_weight(font, PANGO_WEIGHT_SEMIBOLD);
    // An absolute size is in device units and is not scaled by the font resolution, so the letter
    // keeps its proportion to the tile: 9.92 for a tile of 16.
    pango_font_description_set_absolute_size(font, size * 0.62 * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, letter.c_str(), -1);
    return layouts.emplace(key, layout).first->second;
}

void drawLetterTile(cairo_t* cairo, const favicon_appearance::Fallback& fallback, VeskWall wall, double size) {
    const VeskRGBA pigment = seal_pigment::rgba(fallback.pigment);
    roundedRect(cairo, 0, 0, size, size, size * 0.22);
    setSource(cairo, favicon_appearance::letterTile(fallback.pigment, wall));
    cairo_fill(cairo);
    // Inset by half the line width, so the stroke stays within the tile: at size 16 its path runs
    // from 0.25 to 15.75. The radius shrinks by the same amount to follow the tile's corner.
    roundedRect(cairo, 0.25, 0.25, size - 0.5, size - 0.5, size * 0.22 - 0.25);
    setSource(cairo, pigment, 0.35);
    cairo_set_line_width(cairo, 0.5);
    cairo_stroke(cairo);

    PangoLayout* layout = letterLayout(cairo, fallback.letter, size);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    // Centred by the logical box rather than the ink, so the line height, not the shape of each
    // letter, sets the vertical place.
    cairo_move_to(cairo, (size - logical.width) / 2.0, (size - logical.height) / 2.0);
    setSource(cairo, pigment);
    pango_cairo_show_layout(cairo, layout);
}

// A letter tile as a renderer rasterizes its drawing, kept for each letter, pigment, wall, size and
// scale.
GdkTexture* letterTexture(const favicon_appearance::Fallback& fallback, VeskWall wall, double size, int scale) {
    using Key = std::tuple<std::string, SealPigment, VeskWall, double, int>;
    static KeptTextures<Key> tiles(256);
    // The key has to name everything the drawing depends on; an input left out would show a tile
    // drawn for another value.
    return tiles.get(Key{fallback.letter, fallback.pigment, wall, size, scale}, [&] {
        // Rounded up to whole points, 17 for a size of 16.5. drawFallback() rounds its bounds the
        // same way, so the texture is not stretched.
        const int side = static_cast<int>(std::ceil(size));
        return cairo_shapes::recordedTexture(side, scale,
                                             [&](cairo_t* cairo) { drawLetterTile(cairo, fallback, wall, size); });
    });
}

}  // namespace

FaviconView::FaviconView(double size, VeskColor surface) : size_(size), surface_(surface) {
    accessibility::hide(*this);
    // The hairline is drawn just outside the tile and would be cut off otherwise.
    set_overflow(Gtk::Overflow::VISIBLE);
    // The signal does not say which image was measured, so each view redraws and looks up its own.
    measured_ += FaviconLuminanceCache::shared().changed().connect([this] { queue_draw(); });
}

void FaviconView::setIcon(SiteIconPointer icon) {
    // Compares pointers, not bytes: the same icon object costs nothing, while another object with
    // equal bytes is decoded again.
    if (icon == icon_) return;
    icon_ = std::move(icon);
    texture_.reset();
    iconKey_ = icon_ ? FaviconLuminanceCache::keyOf(icon_->png) : std::string();
    if (icon_) {
        GBytes* bytes = g_bytes_new(icon_->png.data(), icon_->png.size());
        // Bytes that cannot be decoded leave no texture, and the view then draws the page's
        // fallback although it has an icon.
        if (GdkTexture* texture = gdk_texture_new_from_bytes(bytes, nullptr)) texture_ = Glib::wrap(texture);
        g_bytes_unref(bytes);
    }
    queue_draw();
}

void FaviconView::setPageURL(std::optional<std::string> pageURL) {
    pageURL_ = std::move(pageURL);
    queue_draw();
}

void FaviconView::setSurface(VeskColor surface) {
    surface_ = surface;
    queue_draw();
}

// The first call for an unmeasured icon also queues its measurement, so drawing alone is enough to
// get the final look. A texture exists only together with icon_, which is why icon_ is read
// without a check of its own.
std::optional<favicon_appearance::Treatment> FaviconView::treatment() const {
    if (!texture_) return std::nullopt;
    auto measured = FaviconLuminanceCache::shared().analysis(iconKey_, icon_->png);
    if (!measured) return favicon_appearance::Treatment::plain;
    const VeskAppearance look = VeskWindowRoot::appearanceOf(*this);
    return favicon_appearance::treatment(*measured, surface_, look.dark, look.wall);
}

int FaviconView::length(Gtk::Orientation) const { return static_cast<int>(std::ceil(size_)); }

void FaviconView::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    using favicon_appearance::Treatment;
    const auto shown = treatment();
    if (!shown) return drawFallback(snapshot);
    const VeskAppearance look = VeskWindowRoot::appearanceOf(*this);
    const bool plate = *shown == Treatment::darkPlate || *shown == Treatment::lightPlate;
    GtkSnapshot* s = snapshot->gobj();
    const GskRoundedRect shape = tileShape(size_);
    gtk_snapshot_push_rounded_clip(s, &shape);
    if (plate) {
        const VeskRGBA c = favicon_appearance::plateColor(*shown, surface_, look.dark, look.wall);
        const GdkRGBA fill{float(c.red), float(c.green), float(c.blue), 1};
        gtk_snapshot_append_color(s, &fill, &shape.bounds);
    }
    // On a plate the icon shrinks to leave a margin: at size 16 it is 12 wide with 2 on each side.
    const double side = plate ? size_ * 0.75 : size_, inset = (size_ - side) / 2;
    const graphene_rect_t iconBounds = GRAPHENE_RECT_INIT(float(inset), float(inset), float(side), float(side));
    gtk_snapshot_append_texture(s, texture_->gobj(), &iconBounds);
    // The clip has to end before the hairline, which lies outside the tile's edge.
    gtk_snapshot_pop(s);
    if (*shown == Treatment::plain) return;
    // The drawing area is one unit larger on each side, as the stroke reaches 0.5 beyond the tile.
    auto cairo = snapshot->append_cairo(Gdk::Rectangle(-1, -1, int(std::ceil(size_)) + 2, int(std::ceil(size_)) + 2));
    roundedRect(cairo->cobj(), -0.25, -0.25, size_ + 0.5, size_ + 0.5, size_ * 0.22 + 0.5);
    setSource(cairo->cobj(), favicon_appearance::hairlineColor(surface_, look));
    cairo_set_line_width(cairo->cobj(), 0.5);
    cairo_stroke(cairo->cobj());
}

void FaviconView::drawFallback(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    const auto fallback = favicon_appearance::fallback(pageURL_);
    if (fallback.kind == favicon_appearance::Fallback::Kind::symbol) {
        // At size 16 the globe is 13 wide, 12.8 rounded, and is inset by 1.5.
        const int side = static_cast<int>(std::round(size_ * 0.8));
        auto icon = Gtk::IconTheme::get_for_display(get_display())
                        ->lookup_icon(symbols::iconName("globe"), side, get_scale_factor());
        if (!icon) return;
        GdkRGBA colour;
        // The globe is a symbolic icon without a colour of its own, so it is painted in the
        // widget's current text colour.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gtk_style_context_get_color(gtk_widget_get_style_context(GTK_WIDGET(gobj())), &colour);
        G_GNUC_END_IGNORE_DEPRECATIONS
        const double inset = (size_ - side) / 2;
        snapshot->save();
        const graphene_point_t at = GRAPHENE_POINT_INIT(float(inset), float(inset));
        gtk_snapshot_translate(snapshot->gobj(), &at);
        gtk_symbolic_paintable_snapshot_symbolic(GTK_SYMBOLIC_PAINTABLE(icon->gobj()), snapshot->gobj(), side, side,
                                                 &colour, 1);
        snapshot->restore();
        return;
    }
    const VeskAppearance look = VeskWindowRoot::appearanceOf(*this);
    const float side = static_cast<float>(std::ceil(size_));
    const graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, side, side);
    gtk_snapshot_append_texture(snapshot->gobj(), letterTexture(fallback, look.wall, size_, get_scale_factor()), &bounds);
}

}  // namespace vesk
