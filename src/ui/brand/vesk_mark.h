#pragma once
// The brand's own colours (light and dark only), the static mark, and the menu-bar image renderer.

#include <cairo.h>
#include <optional>
#include <string>

#include <gtkmm/widget.h>

#include "core/base/vesk_rgba.h"
#include "ui/design/fixed_size.h"

namespace vesk {

namespace vesk_brand_palette {
VeskRGBA leaf(bool dark);
VeskRGBA dot(bool dark);
// Light to deep; the middle stop is the leaf colour.
std::array<VeskRGBA, 3> leafStops(bool dark);
}  // namespace vesk_brand_palette

// The static mark: glyph in the leaf glass gradient (or `ink`) and the dot, `size` points high.
class VeskMark : public FixedSize {
public:
    explicit VeskMark(double size, std::optional<VeskRGBA> ink = std::nullopt, std::optional<VeskRGBA> dot = std::nullopt);

    // Draws the mark into a `width` × `size` area of a Cairo context.
    static void draw(cairo_t* cairo, double size, bool dark, std::optional<VeskRGBA> ink, std::optional<VeskRGBA> dot);
    static double widthFor(double size);

protected:
    int length(Gtk::Orientation orientation) const override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    double size_;
    std::optional<VeskRGBA> ink_, dot_;
};

namespace vesk_brand {

struct MenuBarImage {
    cairo_surface_t* surface = nullptr;  // an A8 mask: the menu bar tints it
    int width = 0;
    int height = 18;
    std::string description;

    MenuBarImage() = default;
    MenuBarImage(const MenuBarImage&) = delete;
    MenuBarImage& operator=(const MenuBarImage&) = delete;
    MenuBarImage(MenuBarImage&& other) noexcept;
    ~MenuBarImage();
};

// The status image: glyph, a hollow or solid dot, the count of tasks at work, a needs-you badge.
// Rendered at `scale` pixels per point.
MenuBarImage menuBarImage(int count, bool needsYou, int scale = 1);

}  // namespace vesk_brand
}  // namespace vesk
