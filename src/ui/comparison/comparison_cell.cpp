/*
 * Draws a comparison cell and a clamped, fading text. The cell settles its text and spoken label
 * in the constructor; later hover, focus and the spring only queue redraws, and snapshot_vfunc
 * reads their state. The spring starts when the cell is mapped, and its tick is stopped at
 * teardown. The fading text measures itself at the width it is allocated and keeps that height,
 * which decides both the fade and the tooltip, so layout has to come before drawing.
 */
#include "ui/comparison/comparison_cell.h"

#include <algorithm>
#include <cmath>

#include <glib.h>

#include "ui/comparison/comparison_styles.h"
#include "ui/design/accessibility.h"
#include "ui/design/children.h"
#include "ui/design/design_system.h"
#include "ui/design/hover.h"
#include "ui/design/metrics.h"

namespace vesk {
namespace {

constexpr double kStampScale = 1.06;
constexpr double kStampSeconds = 5;
constexpr double kRingInset = 2, kRingRadius = 6, kRingWidth = 1.5;

// Values go into Pango markup, where a raw ampersand or angle bracket would make the whole string
// fail to parse. GLib allocates the result, so it is copied and then freed with g_free.
std::string escaped(const std::string& text) {
    gchar* made = g_markup_escape_text(text.c_str(), -1);
    std::string out = made;
    g_free(made);
    return out;
}

}  // namespace

ComparisonCellView::ComparisonCellView(Inputs inputs, std::function<void()> open) : inputs_(std::move(inputs)) {
    comparison_styles::install();
    add_css_class("vesk-comparison-cell");
    set_has_frame(false);

    text_.set_xalign(0);
    text_.set_yalign(0);
    text_.set_valign(Gtk::Align::START);
    text_.set_halign(Gtk::Align::FILL);
    text_.set_wrap(true);
    text_.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    const auto& cell = inputs_.cell;
    // A missing value is tested first, so "Not stated" appears even when a previous value exists.
    // Only the struck-through form uses markup; the other two set plain text and need no escaping.
    if (!cell.value) {
        text_.set_text("Not stated");
        text_.add_css_class("ink3");
    } else if (cell.previous) {
        // The strike line takes the dimmed text's own colour.
        text_.set_markup("<span alpha=\"55%\"><s>" + escaped(*cell.previous) + "</s> → </span>" + escaped(*cell.value));
        text_.add_css_class("ink");
    } else {
        text_.set_text(*cell.value);
        text_.add_css_class("ink");
    }
    set_child(text_);

    accessibility::label(*this, spoken(inputs_));
    // The button's own label already speaks the value, so the inner text is hidden to keep it from
    // being read twice.
    accessibility::hide(text_);
    if (cell.quote) {
        set_tooltip_text("“" + *cell.quote + "”");
        // The C call takes a variable list of properties and values, which must end with -1.
        gtk_accessible_update_property(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                       "Shows the sentence in its tab", -1);
    }

    onHover(*this, [this](bool inside) {
        hovering_ = inside;
        queue_draw();
    });
    // The callback may be empty, and calling an empty std::function throws, hence the test.
    signal_clicked().connect([open = std::move(open)] {
        if (open) open();
    });
}

// The tick's callback uses this widget, so it must not run on after teardown.
void ComparisonCellView::release() { tick_.stop(); }

std::string ComparisonCellView::spoken(const Inputs& inputs) {
    std::string out = inputs.row + ", " + inputs.tabTitle + ", " + inputs.cell.value.value_or("Not stated");
    if (inputs.cell.previous) out += ", was " + *inputs.cell.previous;
    return out;
}

// Needs a previous value, a known refresh time and motion allowed. The limit is exclusive: an age
// of 4.9 springs, an age of 5 does not.
bool ComparisonCellView::stamps(const Comparison::Cell& cell, std::optional<Date> refreshedAt, Date now, bool reduceMotion) {
    if (!cell.previous || !refreshedAt) return false;
    if ((now - *refreshedAt).count() >= kStampSeconds) return false;
    return !reduceMotion;
}

void ComparisonCellView::setFocused(bool focused) {
    if (inputs_.focused == focused) return;
    inputs_.focused = focused;
    queue_draw();
}

double ComparisonCellView::scale() const { return stamp_.level(VeskFade::now()); }

bool ComparisonCellView::stamping() const { return stamp_.moving(VeskFade::now()); }

// Runs each time the cell is mapped, so one hidden and shown again within the time limit springs
// again.
void ComparisonCellView::on_map() {
    Gtk::Button::on_map();
    if (!stamps(inputs_.cell, inputs_.refreshedAt, vesk::now(), DesignSystem::shared().reduceMotion())) return;
    // A fresh fade starts at the enlarged scale and is then sent to 1, so the first frame drawn is
    // already large and the cell settles back from there.
    stamp_ = VeskFade(kStampScale);
    stamp_.set(1, VeskMotion::stamp, VeskFade::now());
    whileMoving(*this, tick_, stamp_, [this] { queue_draw(); });
}

void ComparisonCellView::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    const graphene_rect_t box = comparison_styles::borderBox(*this);
    const float x = box.origin.x, y = box.origin.y, w = box.size.width, h = box.size.height;
    const VeskAppearance appearance = DesignSystem::shared().appearance();
    snapshot->save();
    // Moving the anchor to the origin, scaling and moving back keeps the anchor fixed. With y = 0,
    // h = 40 and s = 1.06 the top goes to 20 − 21.2 = −1.2 and the bottom to 41.2, while the left
    // edge stays put.
    if (const double s = scale(); s != 1) {
        // Grows from the middle of its leading edge.
        graphene_point_t anchor = GRAPHENE_POINT_INIT(x, y + h / 2), back = GRAPHENE_POINT_INIT(-x, -(y + h / 2));
        gtk_snapshot_translate(snapshot->gobj(), &anchor);
        gtk_snapshot_scale(snapshot->gobj(), static_cast<float>(s), static_cast<float>(s));
        gtk_snapshot_translate(snapshot->gobj(), &back);
    }
    // Painting order sets the layers: the fill lies under the button's own content, and the focus
    // ring goes on last, above both. All three fall inside the saved transform, so they scale
    // together.
    const GdkRGBA fill = comparison_styles::gdk(VeskColor{hovering_ ? VeskColor::Token::paperSunk : VeskColor::Token::paperRaised}.resolved(appearance));
    gtk_snapshot_append_color(snapshot->gobj(), &fill, &box);
    Gtk::Button::snapshot_vfunc(snapshot);
    if (inputs_.focused) {
        const float inset = static_cast<float>(kRingInset), radius = static_cast<float>(kRingRadius);
        GskRoundedRect ring;
        // A 100 × 40 box gives a 96 × 36 ring. The clamp keeps a box narrower than both insets
        // from producing a negative size.
        graphene_rect_t ringBounds = GRAPHENE_RECT_INIT(x + inset, y + inset, std::max(0.0f, w - 2 * inset), std::max(0.0f, h - 2 * inset));
        gsk_rounded_rect_init_from_rect(&ring, &ringBounds, radius);
        const GdkRGBA focus = comparison_styles::gdk(VeskColor{VeskColor::Token::focus}.resolved(appearance));
        const float widths[4] = {kRingWidth, kRingWidth, kRingWidth, kRingWidth};
        const GdkRGBA colours[4] = {focus, focus, focus, focus};
        gtk_snapshot_append_border(snapshot->gobj(), &ring, widths, colours);
    }
    snapshot->restore();
}

// At least one line is kept even if the caller passes zero or less, so the clamp height and the
// fade's position stay meaningful.
FadingLines::FadingLines(const std::string& text, double lineHeight, int lines, VeskColor surface)
    : lineHeight_(lineHeight), lines_(std::max(1, lines)), surface_(surface) {
    // The label is allocated its full height even when this widget is shorter; without this
    // clipping the extra lines would be drawn below it.
    set_overflow(Gtk::Overflow::HIDDEN);
    label_.set_text(text);
    label_.set_xalign(0);
    label_.set_yalign(0);
    label_.set_wrap(true);
    label_.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    label_.set_parent(*this);
}

double FadingLines::textHeight(int width) const { return extentOf(label_, Gtk::Orientation::VERTICAL, width).natural; }

HeightForWidth::Extent FadingLines::widths() const { return extentOf(label_, Gtk::Orientation::HORIZONTAL); }

// Between one line and the clamp, rounded up. With a line height of 16 and 2 lines, text of 10
// gives 16, text of 20 gives 20 and text of 50 gives 32. Minimum and natural are equal, so a
// parent is not told it could give less.
HeightForWidth::Extent FadingLines::heightsFor(int width) const {
    const double clamp = lineHeight_ * lines_;
    const int shown = static_cast<int>(std::ceil(std::min(clamp, std::max(lineHeight_, textHeight(width)))));
    return {shown, shown};
}

void FadingLines::size_allocate_vfunc(int width, int height, int baseline) {
    // Must be set before fading() is asked, which compares this height with the clamp plus 1: at a
    // clamp of 32, text of 33 does not fade and text of 50 does.
    natural_ = textHeight(width);
    const bool fades = fading();
    set_tooltip_text(fades ? label_.get_text() : Glib::ustring());
    set_has_tooltip(fades);
    label_.size_allocate(Gtk::Allocation(0, 0, width, std::max(height, static_cast<int>(std::ceil(natural_)))), baseline);
}

// The gradient is painted after the label because it works by covering the text with the surface
// colour.
void FadingLines::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    snapshot_child(label_, snapshot);
    if (!fading()) return;
    // The last shown line fades over its trailing 16 pt into the surface beneath.
    const VeskRGBA c = surface_.resolved(DesignSystem::shared().appearance());
    const auto r = static_cast<float>(c.red), g = static_cast<float>(c.green), b = static_cast<float>(c.blue);
    // Both stops share the same red, green and blue and differ only in alpha, so the text melts
    // into the surface without a tint on the way.
    const GskColorStop stops[2] = {{0, {r, g, b, 0}}, {1, {r, g, b, 1}}};
    const float right = static_cast<float>(get_width());
    const float left = right - static_cast<float>(kFadeWidth);
    // The top of the last shown line: 16 for two lines of 16. Start and end points share this
    // height, so the fade runs purely from left to right.
    const float top = static_cast<float>(lineHeight_ * (lines_ - 1));
    graphene_rect_t bounds = GRAPHENE_RECT_INIT(left, top, static_cast<float>(kFadeWidth), static_cast<float>(lineHeight_));
    graphene_point_t from = GRAPHENE_POINT_INIT(left, top), to = GRAPHENE_POINT_INIT(right, top);
    gtk_snapshot_append_linear_gradient(snapshot->gobj(), &bounds, &from, &to, stops, 2);
}

}  // namespace vesk
