/*
 * Paints strips of the paper colour along the edges beyond which a scrolled document continues.
 * The owner works out the edges with sides() and passes them to setSides(), which redraws only on
 * a change.
 */
#include "ui/projects/edge_fades.h"

#include <gtkmm/snapshot.h>

#include "ui/design/accessibility.h"
#include "ui/design/vesk_color.h"
#include "ui/design/window_root.h"

namespace vesk {

EdgeFades::Sides EdgeFades::sides(const Rect& visible, Size document) {
    // The one-point slack keeps rounding from showing a fade at the very end. In a document 900
    // high, a visible bottom at 899.5 shows none, while one at 898 does.
    return {visible.y > 1, visible.maxY() < document.height - 1, visible.x > 1, visible.maxX() < document.width - 1};
}

EdgeFades::EdgeFades() {
    // The fades lie over content, so pointer events must pass through to it.
    set_can_target(false);
    set_can_focus(false);
    accessibility::hide(*this);
}

void EdgeFades::setSides(Sides sides) {
    if (sides == sides_) return;
    sides_ = sides;
    queue_draw();
}

void EdgeFades::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    const float w = static_cast<float>(get_width()), h = static_cast<float>(get_height());
    if (w <= 0 || h <= 0) return;
    VeskRGBA paper = VeskColor{VeskColor::Token::paper}.resolved(VeskWindowRoot::appearanceOf(*this));
    GdkRGBA solid{static_cast<float>(paper.red), static_cast<float>(paper.green), static_cast<float>(paper.blue), 1};
    // Keeps the paper's colour and drops only the alpha, so the strip changes in opacity and not
    // in hue.
    GdkRGBA clear = solid;
    clear.alpha = 0;
    // From the edge (paper) inwards (clear), never past the middle.
    auto fade = [&](graphene_rect_t bounds, graphene_point_t from, graphene_point_t to) {
        GskColorStop stops[] = {{0, solid}, {1, clear}};
        gtk_snapshot_append_linear_gradient(snapshot->gobj(), &bounds, &from, &to, stops, 2);
    };
    // Halving stops opposite strips from overlapping: at a height of 30, top and bottom get 15
    // each.
    const float top = std::min(20.f, h / 2), bottom = std::min(40.f, h / 2), side = std::min(20.f, w / 2);
    if (sides_.top) fade(GRAPHENE_RECT_INIT(0, 0, w, top), GRAPHENE_POINT_INIT(0, 0), GRAPHENE_POINT_INIT(0, top));
    if (sides_.bottom) fade(GRAPHENE_RECT_INIT(0, h - bottom, w, bottom), GRAPHENE_POINT_INIT(0, h), GRAPHENE_POINT_INIT(0, h - bottom));
    if (sides_.leading) fade(GRAPHENE_RECT_INIT(0, 0, side, h), GRAPHENE_POINT_INIT(0, 0), GRAPHENE_POINT_INIT(side, 0));
    if (sides_.trailing) fade(GRAPHENE_RECT_INIT(w - side, 0, side, h), GRAPHENE_POINT_INIT(w, 0), GRAPHENE_POINT_INIT(w - side, 0));
}

}  // namespace vesk
