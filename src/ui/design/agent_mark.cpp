#include "ui/design/agent_mark.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <tuple>

#include <gdk/gdk.h>
#include <gio/gdesktopappinfo.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/snapshot.h>
#include <pango/pangocairo.h>

#include "core/agents/agent_model_name.h"
#include "ui/design/accessibility.h"
#include "ui/design/cairo_shapes.h"
#include "ui/design/kept_textures.h"
#include "ui/design/text_scale.h"
#include "ui/design/window_root.h"

namespace vesk {

const std::vector<std::string> AgentArtwork::claudeDesktopIDs{"claude-desktop.desktop", "claude.desktop"};
const std::vector<std::string> AgentArtwork::codexDesktopIDs{"codex.desktop", "codex-desktop.desktop"};

AgentArtwork AgentArtwork::load(const IconLookup& iconOf) {
    AgentArtwork artwork;
    auto first = [&](const std::vector<std::string>& ids) -> std::optional<std::filesystem::path> {
        for (const auto& id : ids) {
            if (auto found = iconOf(id)) return found;
        }
        return std::nullopt;
    };
    // The desktop entry carries the app's icon, not the spark alone: only its shape is drawn.
    if (auto spark = first(claudeDesktopIDs)) artwork.claudeSpark = shape(*spark);
    if (auto icon = first(codexDesktopIDs)) {
        // Desktop entries carry one icon: it serves both appearances.
        artwork.codexLight = artwork.codexDark = tile(*icon, 144);
    }
    return artwork;
}

const AgentArtwork& AgentArtwork::installed() {
    static std::once_flag once;
    static AgentArtwork artwork;
    std::call_once(once, [] { artwork = load(desktopIcon); });
    return artwork;
}

std::optional<std::filesystem::path> AgentArtwork::desktopIcon(const std::string& desktopID) {
    GDesktopAppInfo* info = g_desktop_app_info_new(desktopID.c_str());
    if (!info) return std::nullopt;
    std::optional<std::filesystem::path> path;
    GIcon* icon = g_app_info_get_icon(G_APP_INFO(info));
    if (icon && G_IS_FILE_ICON(icon)) {
        if (gchar* file = g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon)))) {
            path = file;
            g_free(file);
        }
    } else if (icon && G_IS_THEMED_ICON(icon) && gdk_display_get_default()) {
        auto theme = Gtk::IconTheme::get_for_display(Gdk::Display::get_default());
        auto paintable = theme->lookup_icon(Glib::wrap(icon, true), 256);
        if (auto file = paintable ? paintable->get_file() : Glib::RefPtr<Gio::File>()) {
            if (!file->get_path().empty()) path = file->get_path();
        }
    }
    g_object_unref(info);
    return path;
}

Glib::RefPtr<Gdk::Pixbuf> AgentArtwork::tile(const std::filesystem::path& file, int pixels) {
    GdkPixbuf* image = gdk_pixbuf_new_from_file(file.c_str(), nullptr);
    if (!image || pixels <= 0) {
        if (image) g_object_unref(image);
        return {};
    }
    const int side = std::min(gdk_pixbuf_get_width(image), gdk_pixbuf_get_height(image));
    const double margin = side * 31.0 / 256;
    const int from = static_cast<int>(std::floor(margin)), to = static_cast<int>(std::ceil(side - margin));
    GdkPixbuf* result = nullptr;
    if (to > from) {
        GdkPixbuf* cut = gdk_pixbuf_new_subpixbuf(image, from, from, to - from, to - from);
        result = gdk_pixbuf_scale_simple(cut, pixels, pixels, GDK_INTERP_HYPER);
        g_object_unref(cut);
    }
    g_object_unref(image);
    return result ? Glib::wrap(result) : Glib::RefPtr<Gdk::Pixbuf>();
}

namespace {

// How far a pixel stands out of the ground, 0 to 1: unlike it by 24 levels or less counts as
// ground, by 64 or more as the artwork.
double standsOut(const guint8* pixel, const guint8* ground) {
    int difference = 0;
    for (int c = 0; c < 3; ++c) difference = std::max(difference, std::abs(pixel[c] - ground[c]));
    return std::clamp((difference - 24) / 40.0, 0.0, 1.0);
}

}  // namespace

Glib::RefPtr<Gdk::Pixbuf> AgentArtwork::shape(const std::filesystem::path& file, int pixels) {
    Glib::RefPtr<Gdk::Pixbuf> cut = tile(file, pixels);
    if (!cut) return {};
    GdkPixbuf* square = gdk_pixbuf_add_alpha(cut->gobj(), false, 0, 0, 0);
    const int side = gdk_pixbuf_get_width(square), stride = gdk_pixbuf_get_rowstride(square);
    guint8* bytes = gdk_pixbuf_get_pixels(square);
    auto at = [&](int x, int y) { return bytes + y * stride + x * 4; };
    // The ground: what lies just inside the middle of the tile's top edge.
    guint8 ground[4];
    std::copy_n(at(side / 2, 1), 4, ground);
    if (ground[3] < 128) {
        g_object_unref(square);
        GdkPixbuf* image = gdk_pixbuf_new_from_file(file.c_str(), nullptr);
        return image ? Glib::wrap(image) : Glib::RefPtr<Gdk::Pixbuf>();
    }
    long covered = 0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            guint8* pixel = at(x, y);
            const double alpha = standsOut(pixel, ground) * pixel[3] / 255.0;
            pixel[0] = pixel[1] = pixel[2] = 255;
            pixel[3] = static_cast<guint8>(std::lround(alpha * 255));
            if (pixel[3] >= 128) ++covered;
        }
    }
    // Nothing stands out, or everything does: no shape to draw.
    const double share = static_cast<double>(covered) / (static_cast<double>(side) * side);
    if (share < 0.005 || share > 0.9) {
        g_object_unref(square);
        return {};
    }
    return Glib::wrap(square);
}

namespace agent_mark {

PillMetrics pill(double size) { return size >= 28 ? PillMetrics{9.5, 9.25} : PillMetrics{8.5, 8.75}; }

}  // namespace agent_mark

namespace {

using cairo_shapes::setSource;

void capsule(cairo_t* cairo, double x, double y, double w, double h) {
    cairo_shapes::roundedRect(cairo, x, y, w, h, h / 2);
}

PangoLayout* textLayout(cairo_t* cairo, const std::string& text, const char* family, PangoWeight weight, double size,
                        double tracking, PangoStretch stretch = PANGO_STRETCH_NORMAL) {
    PangoLayout* layout = pango_cairo_create_layout(cairo);
    PangoFontDescription* font = pango_font_description_from_string(family);
    pango_font_description_set_weight(font, weight);
    pango_font_description_set_stretch(font, stretch);
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_letter_spacing_new(static_cast<int>(tracking * PANGO_SCALE)));
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
    pango_layout_set_text(layout, text.c_str(), -1);
    return layout;
}

void monogram(cairo_t* cairo, const std::string& text, double size, double lift, const VeskRGBA& colour) {
    const double points = seal_view::monogramSize(size, 2);
    PangoLayout* layout = textLayout(cairo, text, "serif", PANGO_WEIGHT_SEMIBOLD, points, -0.04 * points);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    cairo_move_to(cairo, (size - logical.width) / 2.0, (size - logical.height) / 2.0 + lift);
    setSource(cairo, colour);
    pango_cairo_show_layout(cairo, layout);
    g_object_unref(layout);
}

}  // namespace

AgentMark::AgentMark(Options options, const AgentArtwork* artwork)
    : AgentMark(options, options.caption ? agent_model_name::caption(options.model, options.provider) : std::nullopt,
                artwork) {}

AgentMark::AgentMark(Options options, std::optional<std::string> caption, const AgentArtwork* artwork)
    : MarkedFace({options.size, options.onWall, options.surface, caption.has_value()}, options.state,
                 options.flickerToken),
      options_(std::move(options)),
      artwork_(artwork ? *artwork : AgentArtwork::installed()),
      caption_(std::move(caption)) {
    if (options_.spoken) {
        g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_IMG, nullptr);
        accessibility::label(*this, agent_model_name::label(options_.provider, options_.model));
    } else {
        accessibility::hide(*this);
    }
}

void AgentMark::drawTile(cairo_t* cairo, bool dark) const {
    const double s = options_.size, r = seal_view::cornerRadius(s);
    const double lift = caption_ ? -0.07 * s : 0;
    cairo_save(cairo);
    cairo_shapes::roundedRect(cairo, 0, 0, s, s, r);
    cairo_clip(cairo);
    if (options_.provider == AgentProvider::claude) {
        setSource(cairo, agent_mark::claudeIvory);
        cairo_paint(cairo);
        if (const auto& spark = artwork_.claudeSpark) {
            const double box = 0.68 * s;
            const double fit = box / std::max(spark->get_width(), spark->get_height());
            cairo_save(cairo);
            cairo_translate(cairo, (s - spark->get_width() * fit) / 2, (s - spark->get_height() * fit) / 2 + lift);
            cairo_scale(cairo, fit, fit);
            gdk_cairo_set_source_pixbuf(cairo, spark->gobj(), 0, 0);
            cairo_pattern_t* shape = cairo_pattern_reference(cairo_get_source(cairo));
            cairo_pattern_set_filter(shape, CAIRO_FILTER_BEST);
            setSource(cairo, agent_mark::claudeOrange);
            cairo_mask(cairo, shape);
            cairo_pattern_destroy(shape);
            cairo_restore(cairo);
        } else {
            monogram(cairo, "Cl", s, lift, agent_mark::claudeOrange);
        }
    } else if (const auto& art = dark ? artwork_.codexDark : artwork_.codexLight) {
        cairo_save(cairo);
        cairo_scale(cairo, s / art->get_width(), s / art->get_height());
        gdk_cairo_set_source_pixbuf(cairo, art->gobj(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cairo), CAIRO_FILTER_BEST);
        cairo_paint(cairo);
        cairo_restore(cairo);
    } else {
        setSource(cairo, VeskRGBA::hex(dark ? 0x2A2A29 : 0xFBFBFB));
        cairo_paint(cairo);
        monogram(cairo, "Co", s, lift, dark ? agent_mark::codexBlueOnDark : agent_mark::codexBlue);
    }
    cairo_restore(cairo);
    if (!options_.onWall) {
        cairo_shapes::roundedRect(cairo, 0.25, 0.25, s - 0.5, s - 0.5, std::max(r - 0.25, 0.0));
        cairo_set_source_rgba(cairo, 0, 0, 0, dark ? 0.35 : 0.14);
        cairo_set_line_width(cairo, 0.5);
        cairo_stroke(cairo);
    }
}

// Kept for each provider, artwork, size, lift, wall, appearance and scale.
GdkTexture* AgentMark::tileTexture(bool dark, int scale) const {
    const Glib::RefPtr<Gdk::Pixbuf>& art = options_.provider == AgentProvider::claude ? artwork_.claudeSpark
                                           : dark                                     ? artwork_.codexDark
                                                                                      : artwork_.codexLight;
    // The key holds its artwork, so no other artwork takes its place at the same address.
    using Key = std::tuple<AgentProvider, Glib::RefPtr<Gdk::Pixbuf>, double, bool, bool, bool, int>;
    static KeptTextures<Key> tiles(64);
    return tiles.get(
        Key{options_.provider, art, options_.size, caption_.has_value(), options_.onWall, dark, scale}, [&] {
            const int side = static_cast<int>(std::ceil(options_.size));
            // The monogram follows the font options it would have in a snapshot.
            return cairo_shapes::recordedTexture(side, scale, [&](cairo_t* cairo) { drawTile(cairo, dark); });
        });
}

void AgentMark::drawPill(cairo_t* cairo, const VeskAppearance& look) const {
    const double s = options_.size;
    const auto [fontSize, offset] = agent_mark::pill(s);
    const double maxWidth = s + 10, padding = 3.5;
    // Shrinks to at most 0.8 of its size, then cuts.
    double points = vesk_text_scale::pt(fontSize);
    PangoLayout* layout = nullptr;
    PangoRectangle logical{};
    for (double shrink = 1; shrink >= 0.8 - 1e-9; shrink -= 0.05) {
        if (layout) g_object_unref(layout);
        layout = textLayout(cairo, *caption_, "sans-serif", PANGO_WEIGHT_SEMIBOLD, points * shrink, 0.15,
                            PANGO_STRETCH_CONDENSED);
        pango_layout_get_pixel_extents(layout, nullptr, &logical);
        if (logical.width + 2 * padding <= maxWidth) break;
    }
    if (logical.width + 2 * padding > maxWidth) {
        pango_layout_set_width(layout, static_cast<int>((maxWidth - 2 * padding) * PANGO_SCALE));
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        pango_layout_get_pixel_extents(layout, nullptr, &logical);
    }
    const double h = points + 4, w = std::min(logical.width + 2 * padding, maxWidth);
    const double x = (s - w) / 2, y = s - h + offset;
    const bool wall = options_.onWall;
    setSource(cairo, options_.surface.resolved(look));
    capsule(cairo, x - 1.5, y - 1.5, w + 3, h + 3);
    cairo_fill(cairo);
    setSource(cairo, vesk_color::value(wall ? VeskColor::Token::label : VeskColor::Token::paperRaised, look));
    capsule(cairo, x, y, w, h);
    cairo_fill(cairo);
    setSource(cairo, vesk_color::value(wall ? VeskColor::Token::sealRing : VeskColor::Token::line2, look));
    capsule(cairo, x + 0.25, y + 0.25, w - 0.5, h - 0.5);
    cairo_set_line_width(cairo, 0.5);
    cairo_stroke(cairo);
    setSource(cairo, vesk_color::value(wall ? VeskColor::Token::labelInk : VeskColor::Token::ink, look));
    cairo_move_to(cairo, x + (w - logical.width) / 2.0, y + (h - logical.height) / 2.0);
    pango_cairo_show_layout(cairo, layout);
    g_object_unref(layout);
}

GdkTexture* AgentMark::face() const {
    return tileTexture(VeskWindowRoot::appearanceOf(*this).dark, get_scale_factor());
}

void AgentMark::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    MarkedFace::snapshot_vfunc(snapshot);
    if (!caption_) return;
    const int margin = 14;
    auto pill =
        snapshot->append_cairo(Gdk::Rectangle(-margin, -margin, get_width() + 2 * margin, get_height() + 2 * margin));
    drawPill(pill->cobj(), VeskWindowRoot::appearanceOf(*this));
}

}  // namespace vesk
