#include "ui/card/passage_quote.h"

#include <algorithm>
#include <cmath>

#include <gtkmm/snapshot.h>

#include "ui/design/accessibility.h"
#include "ui/design/text_scale.h"
#include "ui/design/window_root.h"

namespace vesk {

PassageQuote::PassageQuote(std::string text, int lines, double size, double lineHeight, VeskColor colour, bool italic)
    : text_(std::move(text)),
      lines_(std::max(lines, 1)),
      size_(vesk_text_scale::pt(size)),
      lineHeight_(vesk_text_scale::pt(lineHeight)),
      colour_(colour),
      italic_(italic) {
    set_name("passage-quote");
    accessibility::label(*this, text_);
}

Glib::RefPtr<Pango::Layout> PassageQuote::layout(int width) const {
    auto made = const_cast<PassageQuote*>(this)->create_pango_layout(text_);
    Pango::FontDescription font("sans");
    font.set_size(static_cast<int>(std::lround(size_ * PANGO_SCALE)));
    if (italic_) font.set_style(Pango::Style::ITALIC);
    made->set_font_description(font);
    made->set_width(static_cast<int>(std::max(1.0, width - kInset) * PANGO_SCALE));
    made->set_wrap(Pango::WrapMode::WORD_CHAR);
    // Every line exactly the line height.
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_line_height_new_absolute(static_cast<int>(lineHeight_ * PANGO_SCALE)));
    pango_layout_set_attributes(made->gobj(), attributes);
    pango_attr_list_unref(attributes);
    return made;
}

double PassageQuote::fullHeight(int width) const { return layout(width)->get_line_count() * lineHeight_; }

bool PassageQuote::isCut(int width) const { return lines_ * lineHeight_ + 1 < fullHeight(width); }

HeightForWidth::Extent PassageQuote::widths() const {
    int w = 0, h = 0;
    layout(1 << 20)->get_pixel_size(w, h);
    // Like wrapping text, a quote takes the width it is given; alone it asks for a reading measure.
    return {static_cast<int>(kInset + 40), static_cast<int>(kInset) + std::min(w, 360)};
}

HeightForWidth::Extent PassageQuote::heightsFor(int width) const {
    const int shown = static_cast<int>(std::ceil(std::min(lines_ * lineHeight_, fullHeight(width > 0 ? width : 300))));
    return {shown, shown};
}

void PassageQuote::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    int width = get_width(), height = get_height();
    if (width <= 0 || height <= 0) return;
    VeskAppearance appearance = VeskWindowRoot::appearanceOf(*this);
    auto cr = snapshot->append_cairo(Gdk::Rectangle(0, 0, width, height));
    VeskRGBA rule = vesk_color::value(VeskColor::Token::line2, appearance);
    cr->set_source_rgba(rule.red, rule.green, rule.blue, rule.alpha);
    cr->rectangle(0, 0, kRule, height);
    cr->fill();

    VeskRGBA ink = colour_.resolved(appearance);
    auto text = layout(width);
    cr->push_group();
    cr->set_source_rgba(ink.red, ink.green, ink.blue, ink.alpha);
    cr->move_to(kInset, 0);
    text->show_in_cairo_context(cr);
    auto drawn = cr->pop_group();
    double visible = std::min<double>(height, lines_ * lineHeight_);
    cr->rectangle(0, 0, width, visible);
    cr->clip();
    cr->set_source(drawn);
    if (!isCut(width)) {
        cr->paint();
        return;
    }
    // Opaque down to the last line; over the last line the trailing part fades out.
    double lastTop = visible - lineHeight_;
    double fadeStart = std::max(kInset, width - kFade);
    cr->save();
    cr->rectangle(0, 0, width, lastTop);
    cr->rectangle(0, lastTop, fadeStart, lineHeight_);
    cr->clip();
    cr->paint();
    cr->restore();
    auto mask = Cairo::LinearGradient::create(fadeStart, 0, width, 0);
    mask->add_color_stop_rgba(0, 0, 0, 0, 1);
    mask->add_color_stop_rgba(1, 0, 0, 0, 0);
    cr->rectangle(fadeStart, lastTop, width - fadeStart, lineHeight_);
    cr->clip();
    cr->mask(mask);
}

}  // namespace vesk
