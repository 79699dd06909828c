/*
 * Draws a rounded seal with a monogram and the marks that tell its state: an activity ring behind
 * it, a dot or a badge in front. The face comes from a texture cache shared by the seals, while
 * the marks are drawn anew at each snapshot. A state change records the old state and the time,
 * and a frame tick then redraws the host until the transition is over; elapsed time is turned into
 * opacity and scale on the way. The ring is a child widget of the host, so it has to be unparented
 * before the host goes.
 */
#include "ui/design/seal_view.h"

#include <cmath>
#include <tuple>

#include <gtkmm/snapshot.h>
#include <pango/pangocairo.h>

#include "core/text/graphemes.h"
#include "ui/design/accessibility.h"
#include "ui/design/cairo_shapes.h"
#include "ui/design/design_system.h"
#include "ui/design/kept_textures.h"
#include "ui/design/metrics.h"
#include "ui/design/window_root.h"

namespace vesk {

// Without a default case the compiler can warn about a tone that is not handled; the last return
// serves values outside the enumeration.
SealState sealStateOf(TaskTone tone) {
    switch (tone) {
        case TaskTone::atWork:
            return SealState::running;
        case TaskTone::quiet:
            return SealState::quiet;
        case TaskTone::needsYou:
            return SealState::needsYou;
        case TaskTone::done:
            return SealState::done;
        case TaskTone::failed:
            return SealState::failed;
        case TaskTone::stopped:
        case TaskTone::held:
            return SealState::plain;
    }
    return SealState::plain;
}

using cairo_shapes::circle;
using cairo_shapes::roundedRect;
using cairo_shapes::setSource;

namespace seal_view {
namespace {

// `side` is the lookup key; `one` and `two` are the font sizes for a single character and for two
// or more.
struct SizeRow {
    double side, radius, one, two;
};
constexpr SizeRow kSizes[] = {{14, 4, 8.5, 7.5},     {16, 4.5, 9.5, 8.5}, {18, 5, 10.5, 9.5},
                              {22, 6, 12.5, 11.5},   {28, 7.5, 15.5, 14}, {36, 9.5, 19, 17}};

// Matches exactly, without rounding to a neighbour: 20 gives null, and the callers then use a
// proportion of the size.
const SizeRow* row(double size) {
    for (const auto& each : kSizes) {
        if (each.side == size) return &each;
    }
    return nullptr;
}

void monogram(cairo_t* cairo, const std::string& text, double size) {
    if (text.empty()) return;
    // Counted in graphemes, so a letter with a combining accent is one character and keeps the
    // larger size.
    const int characters = static_cast<int>(graphemes::count(text));
    PangoLayout* layout = pango_cairo_create_layout(cairo);
    PangoFontDescription* font = pango_font_description_from_string("serif");
    pango_font_description_set_weight(font, PANGO_WEIGHT_SEMIBOLD);
    // An absolute size is in drawing units, so the font resolution of the desktop does not change
    // how the text fits the seal.
    pango_font_description_set_absolute_size(font, monogramSize(size, characters) * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    if (characters >= 2) {
        PangoAttrList* attributes = pango_attr_list_new();
        // Negative spacing pulls the letters together: at size 28 the font is 14, so the tracking
        // is -0.56.
        double tracking = -0.04 * monogramSize(size, 2);
        pango_attr_list_insert(attributes, pango_attr_letter_spacing_new(static_cast<int>(tracking * PANGO_SCALE)));
        pango_layout_set_attributes(layout, attributes);
        pango_attr_list_unref(attributes);
    }
    pango_layout_set_text(layout, text.c_str(), -1);
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    cairo_move_to(cairo, (size - logical.width) / 2.0, (size - logical.height) / 2.0);
    setSource(cairo, seal_pigment::monogramInk());
    pango_cairo_show_layout(cairo, layout);
    g_object_unref(layout);
}

void badge(cairo_t* cairo, double cx, double cy, bool failed, const VeskRGBA& surface) {
    // Centre (cx, cy); callers scale and fade around it.
    setSource(cairo, surface);
    // The disc of radius 8 in the surface colour shows as a rim of 2 around the coloured disc of
    // 6.
    circle(cairo, cx, cy, 8);
    cairo_fill(cairo);
    setSource(cairo, VeskRGBA::hex(failed ? 0xB83A4B : 0x2F8A60));
    circle(cairo, cx, cy, 6);
    cairo_fill(cairo);
    cairo_set_source_rgb(cairo, 1, 1, 1);
    if (!failed) {
        cairo_set_line_width(cairo, 1.6);
        cairo_set_line_cap(cairo, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cairo, CAIRO_LINE_JOIN_ROUND);
        // The tick is laid out in a 12 by 12 box whose corner is at (cx - 6, cy - 6). Around the
        // origin its points are (-2.8, 0.2), (-1, 2) and (2.8, -2).
        cairo_move_to(cairo, cx - 6 + 3.2, cy - 6 + 6.2);
        cairo_line_to(cairo, cx - 6 + 5, cy - 6 + 8);
        cairo_line_to(cairo, cx - 6 + 8.8, cy - 6 + 4);
        cairo_stroke(cairo);
        return;
    }
    PangoLayout* layout = pango_cairo_create_layout(cairo);
    PangoFontDescription* font = pango_font_description_from_string("sans-serif bold");
    pango_font_description_set_absolute_size(font, 9 * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, "!", -1);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    cairo_move_to(cairo, cx - logical.width / 2.0, cy - logical.height / 2.0);
    pango_cairo_show_layout(cairo, layout);
    g_object_unref(layout);
}

}  // namespace

// Sizes outside the table follow a proportion: 20 gives 5.4.
double cornerRadius(double size) {
    const SizeRow* found = row(size);
    return found ? found->radius : 0.27 * size;
}

// Size 20 is not in the table, so it gives 11 for one character and 9.6 for more.
double monogramSize(double size, int characters) {
    const SizeRow* found = row(size);
    if (characters >= 2) return found ? found->two : 0.48 * size;
    return found ? found->one : 0.55 * size;
}

void draw(cairo_t* cairo, SealPigment pigment, const Options& options) {
    const double s = options.size, r = cornerRadius(s);
    cairo_save(cairo);
    roundedRect(cairo, 0, 0, s, s, r);
    setSource(cairo, seal_pigment::rgba(pigment));
    // The path is kept so that the sheen fills exactly the same shape.
    cairo_fill_preserve(cairo);
    cairo_pattern_t* sheen = cairo_pattern_create_linear(0, 0, 0, s);
    cairo_pattern_add_color_stop_rgba(sheen, 0, 1, 1, 1, 0.14);
    cairo_pattern_add_color_stop_rgba(sheen, 0.55, 1, 1, 1, 0);
    cairo_set_source(cairo, sheen);
    cairo_fill(cairo);
    cairo_pattern_destroy(sheen);
    monogram(cairo, options.monogram, s);
    // Edge inside the shape, then the one-point highlight along the top.
    roundedRect(cairo, 0.25, 0.25, s - 0.5, s - 0.5, std::max(r - 0.25, 0.0));
    cairo_set_source_rgba(cairo, 0, 0, 0, 0.18);
    cairo_set_line_width(cairo, 0.5);
    cairo_stroke(cairo);
    // The clip leaves only the top point of the rounded shape to be filled, so the highlight
    // follows the corners; the inner restore removes the clip again.
    cairo_save(cairo);
    cairo_rectangle(cairo, 0, 0, s, 1);
    cairo_clip(cairo);
    roundedRect(cairo, 0, 0, s, s, r);
    cairo_set_source_rgba(cairo, 1, 1, 1, 0.14);
    cairo_fill(cairo);
    cairo_restore(cairo);

    cairo_restore(cairo);
}

GdkTexture* faceTexture(SealPigment pigment, const Options& options, double pixelsPerPoint) {
    using Key = std::tuple<SealPigment, std::string, double, double>;
    static KeptTextures<Key> faces(256);
    // The key holds everything `draw` reads. An option that starts to affect the face must join
    // it, or seals that differ only in that option would share one texture.
    return faces.get(Key{pigment, options.monogram, options.size, pixelsPerPoint}, [&] {
        const int side = static_cast<int>(std::ceil(options.size));
        return cairo_shapes::recordedTexture(side, pixelsPerPoint,
                                             [&](cairo_t* cairo) { draw(cairo, pigment, options); });
    });
}

}  // namespace seal_view

namespace {

using seal_view::badge;

// Returns a plain pointer that is valid while the caller holds `keep`. At full scale the dot
// reaches 5 points past the seal and a badge 6, so a margin of 10 also holds springs that
// overshoot.
cairo_t* cairoFor(const Glib::RefPtr<Gtk::Snapshot>& snapshot, Gtk::Widget& host, Cairo::RefPtr<Cairo::Context>& keep) {
    const int margin = 10;
    keep = snapshot->append_cairo(
        Gdk::Rectangle(-margin, -margin, host.get_width() + 2 * margin, host.get_height() + 2 * margin));
    return keep->cobj();
}

}  // namespace

SealMarks::SealMarks(Gtk::Widget& host, Options options, SealState state)
    : host_(host), options_(options), state_(state) {
    if (hasRing(state)) {
        ring_ = std::make_unique<ActivityRing>(options.size, state == SealState::quiet ? ActivityRing::State::quiet
                                                                                       : ActivityRing::State::running);
        ring_->set_parent(host_);
    }
    // A managed host is disposed before its C++ destructor runs; the ring must leave it then.
    hostDestroyed_ += host_.signal_destroy().connect([this] { release(); });
}

SealMarks::~SealMarks() { release(); }

// Runs on the host's destroy signal and again from the destructor; the parent check makes the
// second unparenting a no-op.
void SealMarks::release() {
    tick_.stop();
    if (ring_ && ring_->get_parent()) ring_->unparent();
}

// A negative `changedAt_` means there is no change to animate; the huge time puts each curve at
// its end.
double SealMarks::sinceChange() const { return changedAt_ < 0 ? 1e9 : activity_phase::elapsed() - changedAt_; }

// 1.2 s outlasts the curves and springs used in `presence`, so the marks are at rest when the
// ticking stops.
bool SealMarks::transitioning() const { return sinceChange() < 1.2; }

// Gives opacity and scale, in that order, `t` seconds after the change; a leaving mark runs from
// shown to hidden. Under reduced motion marks only fade, at full scale.
SealMarks::Presence SealMarks::presence(Mark mark, bool entering, double t, bool reduceMotion) {
    if (reduceMotion) {
        const double p = std::clamp(VeskMotion::reduced.progress(t), 0.0, 1.0);
        return {entering ? p : 1 - p, 1};
    }
    switch (mark) {
    case Mark::ring: {
        if (entering) return {std::clamp(VeskMotion::fadeIn.progress(t), 0.0, 1.0), 1};
        // Halfway through this curve's progress the ring has opacity 0.5 and scale 0.8; it ends
        // invisible at 0.6.
        const double e = std::clamp(VeskAnimation{VeskAnimation::Curve::easeIn, 0.18}.progress(t), 0.0, 1.0);
        return {1 - e, 1 - 0.4 * e};
    }
    case Mark::dot: {
        const double p = VeskMotion::stamp.progress(t);
        // The dot changes by scale alone. Its spring overshoots, so while leaving 1 - 0.99p falls
        // below 0; the floor of 0.01 prevents a mirrored dot and a zero scale, which cairo rejects
        // as an invalid matrix.
        return {1, std::max(0.01, entering ? 0.01 + 0.99 * p : 1 - 0.99 * p)};
    }
    case Mark::badge: {
        const double p = VeskMotion::settle.progress(t);
        const double shown = entering ? p : 1 - p;
        // Only the opacity is clamped: at a progress of 1.08 the badge is opaque and briefly 1.032
        // times its size.
        return {std::clamp(shown, 0.0, 1.0), 0.6 + 0.4 * shown};
    }
    }
    return {};
}

void SealMarks::setState(SealState state) {
    // Setting the same state again must not restart the transition.
    if (state == state_) return;
    previous_ = state_;
    state_ = state;
    changedAt_ = activity_phase::elapsed();
    if (hasRing(state)) {
        const auto ringState = state == SealState::quiet ? ActivityRing::State::quiet : ActivityRing::State::running;
        // A ring that is still fading out is taken back into use; a new one is made only after the
        // tick has removed the old.
        if (!ring_) {
            ring_ = std::make_unique<ActivityRing>(options_.size, ringState, token_);
            ring_->set_parent(host_);
        }
        ring_->setState(ringState);
        if (hasRing(previous_)) changedAt_ = -1;  // the same ring stays; only its state changes
    }
    // The callback reads the current fields, so a tick already running also serves a later change.
    // The ring is dropped only after its fade, and unparented first because the host still holds
    // it as a child.
    tick_.startIfIdle(host_, [this](const Glib::RefPtr<Gdk::FrameClock>&) {
        host_.queue_draw();
        if (transitioning()) return true;
        if (ring_ && !hasRing(state_)) {
            ring_->unparent();
            ring_.reset();
        }
        return false;
    });
    // A newly parented ring has no place yet; the allocation pass reaches `allocate` through the
    // host.
    host_.queue_allocate();
    host_.queue_draw();
}

void SealMarks::setFlickerToken(int token) {
    // Kept even without a ring, since `setState` hands it to the ring it creates.
    token_ = token;
    if (ring_ && hasRing(state_)) ring_->setFlickerToken(token);
}

void SealMarks::allocate() {
    if (!ring_) return;
    int minimum = 0, natural = 0, ignored = 0;
    ring_->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
    // Negative for a ring wider than the seal: a ring of 36 around a seal of 28 starts at -4 on
    // both axes.
    const int offset = static_cast<int>(std::round((options_.size - natural) / 2));
    ring_->size_allocate(Gtk::Allocation(offset, offset, natural, natural), -1);
}

void SealMarks::snapshotBehind(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    const bool reduce = DesignSystem::shared().reduceMotion();
    if (ring_) {
        const bool leaving = !hasRing(state_);
        const Presence shown = changedAt_ < 0 ? Presence{} : presence(Mark::ring, !leaving, sinceChange(), reduce);
        const float c = static_cast<float>(options_.size / 2);
        snapshot->save();
        graphene_point_t centre = GRAPHENE_POINT_INIT(c, c), back = GRAPHENE_POINT_INIT(-c, -c);
        // Moving to the centre, scaling and moving back makes the ring shrink around the middle of
        // the seal instead of its top left corner.
        gtk_snapshot_translate(snapshot->gobj(), &centre);
        gtk_snapshot_scale(snapshot->gobj(), float(shown.scale), float(shown.scale));
        gtk_snapshot_translate(snapshot->gobj(), &back);
        snapshot->push_opacity(shown.opacity);
        host_.snapshot_child(*ring_, snapshot);
        snapshot->pop();
        snapshot->restore();
    }
    if (options_.onWall) {
        Cairo::RefPtr<Cairo::Context> keep;
        cairo_t* cairo = cairoFor(snapshot, host_, keep);
        const double s = options_.size;
        setSource(cairo, vesk_color::value(VeskColor::Token::sealRing, VeskWindowRoot::appearanceOf(host_)));
        // One point larger on each side, with the radius grown to match; the face drawn over it
        // leaves an even edge of one point.
        roundedRect(cairo, -1, -1, s + 2, s + 2, seal_view::cornerRadius(s) + 1);
        cairo_fill(cairo);
    }
}

void SealMarks::drawDot(cairo_t* cairo, const VeskAppearance& look, Presence shown) const {
    // The centre lies 1.5 points inside the top right corner. Drawing around a translated origin
    // keeps it there while the dot scales.
    const double cx = options_.size - 1.5, cy = 1.5;
    cairo_save(cairo);
    cairo_translate(cairo, cx, cy);
    cairo_scale(cairo, shown.scale, shown.scale);
    setSource(cairo, options_.surface.resolved(look), shown.opacity);
    circle(cairo, 0, 0, 6.5);
    cairo_fill(cairo);
    setSource(cairo, options_.onWall ? VeskRGBA::hex(0xE0664A) : vesk_color::value(VeskColor::Token::needsYou, look),
              shown.opacity);
    circle(cairo, 0, 0, 4.5);
    cairo_fill(cairo);
    cairo_restore(cairo);
}

void SealMarks::drawBadge(cairo_t* cairo, bool failed, const VeskAppearance& look, Presence shown) const {
    const double s = options_.size, cx = s - 2, cy = options_.badgeOnTop ? 2 : s - 2;
    cairo_save(cairo);
    cairo_translate(cairo, cx, cy);
    cairo_scale(cairo, shown.scale, shown.scale);
    // The badge is painted as one group, so its lower disc does not show through the upper one
    // while it fades.
    cairo_push_group(cairo);
    badge(cairo, 0, 0, failed, options_.surface.resolved(look));
    cairo_pop_group_to_source(cairo);
    cairo_paint_with_alpha(cairo, shown.opacity);
    cairo_restore(cairo);
}

void SealMarks::snapshotFront(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    // The old mark counts only during the transition; afterwards a state without a mark returns
    // below without adding a cairo node.
    const bool leaving = transitioning() && previous_ != state_ && hasMark(previous_);
    // Most seals show no mark: they add no layer for the renderer to draw.
    if (!leaving && !hasMark(state_)) return;
    const bool reduce = DesignSystem::shared().reduceMotion();
    const double t = sinceChange();
    const VeskAppearance look = VeskWindowRoot::appearanceOf(host_);
    Cairo::RefPtr<Cairo::Context> keep;
    cairo_t* cairo = cairoFor(snapshot, host_, keep);
    // States with neither dot nor badge draw nothing here, so it can be called for the new state
    // unconditionally.
    auto drawMark = [&](SealState state, bool entering) {
        if (state == SealState::needsYou) drawDot(cairo, look, presence(Mark::dot, entering, t, reduce));
        if (state == SealState::done || state == SealState::failed) {
            drawBadge(cairo, state == SealState::failed, look, presence(Mark::badge, entering, t, reduce));
        }
    };
    // The old mark goes first, so when done turns to failed the new badge grows over the one that
    // shrinks.
    if (leaving) drawMark(previous_, false);
    drawMark(state_, true);
}

// The side is rounded up because widget lengths are whole numbers: 18.5 takes 19. The marks keep a
// reference to this widget and may parent a ring to it during construction.
MarkedFace::MarkedFace(SealMarks::Options options, SealState state, int flickerToken)
    : side_(static_cast<int>(std::ceil(options.size))), marks_(*this, options, state) {
    // The marks reach past the widget's bounds and would be cut off otherwise.
    set_overflow(Gtk::Overflow::VISIBLE);
    marks_.setFlickerToken(flickerToken);
}

int MarkedFace::length(Gtk::Orientation) const { return side_; }

// The ring is the only child to place; the marks use the seal's own size, not the one allocated.
void MarkedFace::size_allocate_vfunc(int, int, int) { marks_.allocate(); }

void MarkedFace::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    marks_.snapshotBehind(snapshot);
    const auto side = static_cast<float>(side_);
    const graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, side, side);
    gtk_snapshot_append_texture(snapshot->gobj(), face(), &bounds);
    marks_.snapshotFront(snapshot);
}

// The base is initialised first, so it has read `options` before the last initialiser moves it
// away.
Seal::Seal(SealPigment pigment, seal_view::Options options, int flickerToken)
    : MarkedFace({options.size, options.onWall, options.surface, false}, options.state, flickerToken),
      pigment_(pigment),
      options_(std::move(options)) {
    accessibility::hide(*this);
}

// The pixel density is asked for at each drawing, so a change of scale selects another texture
// without any notice to the seal.
GdkTexture* Seal::face() const { return seal_view::faceTexture(pigment_, options_, drawnPixelsPerPoint(*this)); }

}  // namespace vesk
