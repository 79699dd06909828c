#include "ui/plate/painting_plate.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/snapshot.h>
#include <gtkmm/window.h>
#include <pangomm/layout.h>

#include "ui/design/accessibility.h"
#include "ui/design/design_system.h"
#include "ui/design/metrics.h"
#include "ui/design/symbols.h"
#include "ui/design/text_scale.h"
#include "ui/design/vesk_color.h"
#include "ui/design/window_root.h"

namespace vesk {
namespace {

GdkRGBA gdk(const VeskRGBA& c, double opacity = 1) {
    return {static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue),
            static_cast<float>(c.alpha * opacity)};
}

GdkRGBA srgb(int r, int g, int b, double alpha) {
    return {r / 255.f, g / 255.f, b / 255.f, static_cast<float>(alpha)};
}

graphene_rect_t rect(double x, double y, double w, double h) {
    return GRAPHENE_RECT_INIT(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h));
}

GskRoundedRect rounded(const graphene_rect_t& bounds, double radius) {
    GskRoundedRect out;
    gsk_rounded_rect_init_from_rect(&out, &bounds, static_cast<float>(radius));
    return out;
}

// A line of `width` inside the rounded rectangle's edge.
void innerLine(GtkSnapshot* snapshot, const graphene_rect_t& bounds, double radius, double width, GdkRGBA colour) {
    auto shape = rounded(bounds, radius);
    const float widths[4] = {float(width), float(width), float(width), float(width)};
    const GdkRGBA colours[4] = {colour, colour, colour, colour};
    gtk_snapshot_append_border(snapshot, &shape, widths, colours);
}

void verticalShade(GtkSnapshot* snapshot, const graphene_rect_t& bounds, GdkRGBA top, GdkRGBA bottom) {
    const GskColorStop stops[2] = {{0, top}, {1, bottom}};
    graphene_point_t from = GRAPHENE_POINT_INIT(0, bounds.origin.y);
    graphene_point_t to = GRAPHENE_POINT_INIT(0, bounds.origin.y + bounds.size.height);
    gtk_snapshot_append_linear_gradient(snapshot, &bounds, &from, &to, stops, 2);
}

// The saturation matrix scaled by `gain`, in GSK's layout (a row per input channel).
void pushColourMatrix(GtkSnapshot* snapshot, double saturation, double gain) {
    const auto m = plate_art::saturation(saturation);
    const auto g = static_cast<float>(gain);
    graphene_matrix_t matrix;
    graphene_matrix_init_from_float(&matrix, std::array<float, 16>{m[0] * g, m[3] * g, m[6] * g, 0,  //
                                                                    m[1] * g, m[4] * g, m[7] * g, 0,  //
                                                                    m[2] * g, m[5] * g, m[8] * g, 0,  //
                                                                    0, 0, 0, 1}
                                                 .data());
    graphene_vec4_t offset;
    graphene_vec4_init(&offset, 0, 0, 0, 0);
    gtk_snapshot_push_color_matrix(snapshot, &matrix, &offset);
}

constexpr double kSlimShadeOpacity = 0.3;

}  // namespace

namespace plate_glass {

void draw(const Glib::RefPtr<Gtk::Snapshot>& snapshot, const Gtk::Widget& widget, const Rect& frame, double radius,
          bool hovered, const Glib::RefPtr<Gdk::Texture>& backdrop, Size plate) {
    GtkSnapshot* raw = snapshot->gobj();
    const auto look = VeskWindowRoot::appearanceOf(widget);
    const auto bounds = rect(frame.x, frame.y, frame.width, frame.height);
    auto shape = rounded(bounds, radius);
    GdkRGBA shadow = srgb(10, 16, 12, 0.24);
    gtk_snapshot_append_outset_shadow(raw, &shape, &shadow, 0, 1, 0, 1);
    gtk_snapshot_push_rounded_clip(raw, &shape);
    if (backdrop && !look.reduceTransparency) {
        // The part of the blurred plate under this frame; `frame` carries the offset into the plate.
        auto whole = rect(0, 0, plate.width, plate.height);
        gtk_snapshot_append_texture(raw, backdrop->gobj(), &whole);
    } else if (!look.reduceTransparency) {
        // No backdrop rendered yet (or no painting on disk): a thin frosted material in its place.
        GdkRGBA material = look.dark ? srgb(30, 34, 40, 0.35) : srgb(255, 255, 255, 0.35);
        gtk_snapshot_append_color(raw, &material, &bounds);
    }
    GdkRGBA tint = gdk(vesk_color::value(hovered ? VeskColor::Token::glassHover : VeskColor::Token::glass, look));
    gtk_snapshot_append_color(raw, &tint, &bounds);
    gtk_snapshot_pop(raw);
    innerLine(raw, bounds, radius, look.highContrast ? 1 : 0.5, gdk(vesk_color::value(VeskColor::Token::glassEdge, look)));
}

void drawUnder(const Glib::RefPtr<Gtk::Snapshot>& snapshot, Gtk::Widget& widget, PaintingPlate& plate, double radius,
               bool hovered) {
    graphene_point_t origin = GRAPHENE_POINT_INIT(0, 0), inPlate;
    if (!gtk_widget_compute_point(widget.gobj(), plate.gobj(), &origin, &inPlate)) inPlate = origin;
    gtk_snapshot_save(snapshot->gobj());
    graphene_point_t back = GRAPHENE_POINT_INIT(-inPlate.x, -inPlate.y);
    gtk_snapshot_translate(snapshot->gobj(), &back);
    draw(snapshot, widget, {inPlate.x, inPlate.y, double(widget.get_width()), double(widget.get_height())}, radius, hovered,
         plate.backdrop(), {double(plate.get_width()), double(plate.get_height())});
    gtk_snapshot_restore(snapshot->gobj());
}

}  // namespace plate_glass

PaintingPlate::PaintingPlate(PlateArt& art) : Glib::ObjectBase("VeskPaintingPlate"), art_(art) {
    add_css_class("vesk-painting-plate");
    set_overflow(Gtk::Overflow::HIDDEN);
    artChanged_ += art_.changed().connect([this] { queue_draw(); });
    auto motion = Gtk::EventControllerMotion::create();
    motion->signal_enter().connect([this](double x, double y) { rest(Point{x, y}); });
    motion->signal_motion().connect([this](double x, double y) { rest(Point{x, y}); });
    motion->signal_leave().connect([this] { rest(std::nullopt); });
    add_controller(motion);
    signal_map().connect([this] { followWindow(); });
    signal_unmap().connect([this] { windowActive_.cut(); });
    g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_IMG, nullptr);
}

void PaintingPlate::release() {
    life_.end();
    artChanged_.cut();
    windowActive_.cut();
    activeTick_.stop();
    swapTick_.stop();
}

void PaintingPlate::setPainting(std::optional<GalleryPainting> painting) {
    if (painting_ == painting) return;
    const bool animated = painting_ && painting && get_mapped() && !DesignSystem::shared().reduceMotion();
    previous_ = animated ? std::exchange(painting_, std::move(painting)) : std::nullopt;
    if (!animated) painting_ = std::move(painting);
    swap_ = VeskFade(animated ? 0 : 1);
    if (animated) {
        swap_.set(1, VeskAnimation{VeskAnimation::Curve::easeInOut, 0.6}, VeskFade::now());
        whileMoving(*this, swapTick_, swap_, [this] {
            if (!swap_.moving(VeskFade::now())) previous_.reset();
            queue_draw();
        });
    }
    if (painting_) {
        accessibility::label(*this, "Painting: " + painting_->title + " by " + painting_->artist);
    }
    queue_draw();
}

void PaintingPlate::setPlate(WindowLayout::PlateSize plateSize, PlateControls placement, double pinAreaHeight) {
    plateSize_ = plateSize;
    placement_ = placement;
    pinAreaHeight_ = pinAreaHeight;
    queue_draw();
}

void PaintingPlate::setControlsFrame(std::optional<Rect> frame) {
    if (controls_ == frame) return;
    controls_ = frame;
    queue_draw();
}

// 24 points high and 4 wider than the controls on each side, centred on them.
std::optional<Rect> PaintingPlate::controlsPatch() const {
    if (!controls_) return std::nullopt;
    return Rect{controls_->x - 4, controls_->y + controls_->height / 2 - 12, controls_->width + 8, 24};
}

void PaintingPlate::followWindow() {
    windowActive_.cut();
    auto* window = dynamic_cast<Gtk::Window*>(get_root());
    if (!window) return;
    setActive(window->is_active());
    windowActive_ +=
        window->property_is_active().signal_changed().connect([this, window] { setActive(window->is_active()); });
}

void PaintingPlate::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    std::optional<VeskAnimation> animation;
    if (!DesignSystem::shared().reduceMotion()) animation = VeskMotion::glassIn;
    activeFade_.set(active ? 1 : 0, animation, VeskFade::now());
    whileMoving(*this, activeTick_, activeFade_, [this] { queue_draw(); });
    queue_draw();
}

double PaintingPlate::paintingLevel() const { return std::clamp(swap_.level(VeskFade::now()), 0.0, 1.0); }

void PaintingPlate::drawPainting(GtkSnapshot* snapshot, const GalleryPainting& painting, double opacity) {
    const double W = get_width(), H = get_height();
    auto image = art_.image(painting, W, H, get_scale_factor(), false, false);
    if (!image || opacity <= 0.001) return;
    const auto bounds = rect(0, 0, W, H);
    gtk_snapshot_push_opacity(snapshot, opacity);
    pushColourMatrix(snapshot, saturation(), dark() ? 0.84 : 1);
    gtk_snapshot_append_texture(snapshot, image->gobj(), &bounds);
    gtk_snapshot_pop(snapshot);
    gtk_snapshot_pop(snapshot);
}

bool PaintingPlate::dark() const {
    const auto look = VeskWindowRoot::appearanceOf(*this);
    return look.dark && look.wall != VeskWall::linen;
}

double PaintingPlate::saturation() const {
    const bool isDark = dark();
    const double inactive = isDark ? 0.66 : 0.72, active = isDark ? 0.92 : 1.0;
    const double level = activeFade_.level(VeskFade::now());
    return inactive + (active - inactive) * level;
}

Glib::RefPtr<Gdk::Texture> PaintingPlate::backdrop() {
    if (!painting_ || get_width() <= 0) return nullptr;
    return art_.image(*painting_, get_width(), get_height(), get_scale_factor(), true, dark());
}

void PaintingPlate::rest(std::optional<Point> at) {
    restTimer_.cancel();
    auto say = [this](bool shown) {
        if (onHoverLabel) onHoverLabel(shown);
    };
    if (!at) return say(false);
    const bool slim = plateSize_ == WindowLayout::PlateSize::slim;
    const PlateControls placement = slim ? PlateControls::current : placement_;
    if (plate_controls::isOnControls(placement, *at, get_width()) ||
        (!slim && at->y > get_height() - 8 - pinAreaHeight_)) {
        return say(false);
    }
    restTimer_.once(std::chrono::milliseconds(kRestMs), life_.guard([this] {
        if (onHoverLabel) onHoverLabel(true);
    }));
}

void PaintingPlate::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    GtkSnapshot* raw = snapshot->gobj();
    const double W = get_width(), H = get_height();
    if (W <= 0 || H <= 0) return;
    const auto look = VeskWindowRoot::appearanceOf(*this);
    const auto bounds = rect(0, 0, W, H);
    auto shape = rounded(bounds, VeskRadius::card);
    for (const VeskShadow& layer : vesk_elevation::shadows(VeskElevation::hung, look)) {
        if (layer.inset) continue;
        GdkRGBA paint = gdk(layer.color);
        gtk_snapshot_append_outset_shadow(raw, &shape, &paint, float(layer.x), float(layer.y), float(layer.spread),
                                          float(layer.blur));
    }
    gtk_snapshot_push_rounded_clip(raw, &shape);
    GdkRGBA flat = srgb(42, 58, 46, 1);
    gtk_snapshot_append_color(raw, &flat, &bounds);

    const double level = paintingLevel();
    if (previous_) drawPainting(raw, *previous_, 1 - level);
    if (painting_) drawPainting(raw, *painting_, level);
    const bool slim = plateSize_ == WindowLayout::PlateSize::slim;
    if (slim) {
        GdkRGBA tint = srgb(8, 16, 12, kSlimShadeOpacity);
        gtk_snapshot_append_color(raw, &tint, &bounds);
    } else {
        const double top = std::min(H, 36.0), bottom = std::min(H, 52.0);
        verticalShade(raw, rect(0, 0, W, top), srgb(8, 16, 12, 0.26), srgb(8, 16, 12, 0));
        verticalShade(raw, rect(0, H - bottom, W, bottom), srgb(8, 14, 10, 0), srgb(8, 14, 10, 0.3));
    }
    // Glass behind the window controls while the window is inactive.
    const double inactive = 1 - activeFade_.level(VeskFade::now());
    if (auto patch = controlsPatch(); patch && inactive > 0.001) {
        gtk_snapshot_push_opacity(raw, inactive);
        plate_glass::draw(snapshot, *this, *patch, 12, false, backdrop(), {W, H});
        gtk_snapshot_pop(raw);
    }
    // The wall toggle stands on glass.
    const Point toggle = plate_controls::toggleOrigin(slim ? PlateControls::current : placement_, W);
    plate_glass::draw(snapshot, *this, {toggle.x, toggle.y, plate_controls::kToggleSize.width, plate_controls::kToggleSize.height}, 7,
                      false, backdrop(), {W, H});
    gtk_snapshot_pop(raw);

    // The edge and a highlight along the top.
    innerLine(raw, bounds, VeskRadius::card, look.highContrast ? 1.5 : 1, srgb(255, 248, 230, look.highContrast ? 0.32 : 0.2));
    gtk_snapshot_push_rounded_clip(raw, &shape);
    GdkRGBA highlight = srgb(255, 250, 238, 0.16);
    auto strip = rect(6, 0, std::max(W - 12, 0.0), 1);
    gtk_snapshot_append_color(raw, &highlight, &strip);
    gtk_snapshot_pop(raw);

    Gtk::Widget::snapshot_vfunc(snapshot);
}

OverflowTile::OverflowTile(PaintingPlate& plate) : Glib::ObjectBase("VeskOverflowTile"), plate_(plate) {
    set_can_target(false);
    g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_IMG, nullptr);
    accessibility::label(*this, "More pinned tabs");
}

void OverflowTile::setCount(int count, double radius) {
    count_ = count;
    radius_ = radius;
    accessibility::label(*this, std::to_string(count) + " more pinned tabs");
    queue_draw();
}

void OverflowTile::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    const double W = get_width(), H = get_height();
    plate_glass::drawUnder(snapshot, *this, plate_, radius_, false);

    const std::string label = text();
    const double size = vesk_text_scale::pt(11.5, label, W - 6, Pango::Weight::SEMIBOLD);
    Pango::FontDescription font;
    font.set_family("sans-serif");
    font.set_weight(Pango::Weight::SEMIBOLD);
    font.set_absolute_size(size * PANGO_SCALE);
    auto layout = create_pango_layout(label);
    layout->set_font_description(font);
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_font_features_new("tnum"));
    pango_layout_set_attributes(layout->gobj(), attributes);
    pango_attr_list_unref(attributes);
    int textWidth = 0, textHeight = 0;
    layout->get_pixel_size(textWidth, textHeight);
    const auto look = VeskWindowRoot::appearanceOf(*this);
    GdkRGBA ink = gdk(vesk_color::value(VeskColor::Token::labelInk, look));
    graphene_point_t at = GRAPHENE_POINT_INIT(float((W - textWidth) / 2), float((H - textHeight) / 2));
    gtk_snapshot_save(snapshot->gobj());
    gtk_snapshot_translate(snapshot->gobj(), &at);
    gtk_snapshot_append_layout(snapshot->gobj(), layout->gobj(), &ink);
    gtk_snapshot_restore(snapshot->gobj());
}

DropSlotTile::DropSlotTile() : Glib::ObjectBase("VeskDropSlotTile") {
    set_can_target(false);
    accessibility::hide(*this);
}

void DropSlotTile::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    const double W = get_width(), H = get_height();
    auto cr = snapshot->append_cairo(Gdk::Rectangle(0, 0, int(std::ceil(W)), int(std::ceil(H))));
    auto path = [&](double inset) {
        const double r = 8 - inset, x = inset, y = inset, w = W - 2 * inset, h = H - 2 * inset;
        cr->begin_new_sub_path();
        cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
        cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
        cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
        cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
        cr->close_path();
    };
    path(0);
    cr->set_source_rgba(20 / 255.0, 30 / 255.0, 24 / 255.0, 0.28);
    cr->fill();
    path(0.75);
    cr->set_source_rgba(1, 250 / 255.0, 238 / 255.0, 0.85);
    cr->set_line_width(1.5);
    cr->set_dash(std::vector<double>{4, 3}, 0);
    cr->stroke();
    cr->set_dash(std::vector<double>{}, 0);
    // The plus.
    const double arm = vesk_text_scale::pt(13) * 0.36, cx = W / 2, cy = H / 2;
    cr->set_source_rgba(1, 250 / 255.0, 238 / 255.0, 0.95);
    cr->set_line_width(1.6);
    cr->set_line_cap(Cairo::Context::LineCap::ROUND);
    cr->move_to(cx - arm, cy);
    cr->line_to(cx + arm, cy);
    cr->move_to(cx, cy - arm);
    cr->line_to(cx, cy + arm);
    cr->stroke();
}

}  // namespace vesk
