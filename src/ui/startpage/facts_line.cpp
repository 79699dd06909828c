/*
 * Turns a list of facts into a wrapping row of widgets. FactsLine::show makes a FactView per fact
 * with a dot between neighbours; its layout manager then takes the children's natural sizes, lets
 * FactsFlowRow break them into rows, and reports the rows' height when measuring and uses their
 * places when allocating. Both passes start from the same sizes and spacing, so the height asked
 * for suits the rows placed. A FactView rebuilds its text attributes on hover and when the design
 * system changes.
 */
#include "ui/startpage/facts_line.h"

#include <algorithm>
#include <cmath>

#include <gtkmm/drawingarea.h>

#include "core/startpagescreen/salon_layout.h"
#include "ui/design/accessibility.h"
#include "ui/design/children.h"
#include "ui/design/design_system.h"
#include "ui/design/hover.h"
#include "ui/design/vesk_color.h"
#include "ui/startpage/start_styles.h"

namespace vesk {
namespace {

// Children that take no part in layout are left out, so an index here counts laid-out children
// only. The width is asked first because the height is then measured for that width.
std::vector<FactsFlowRow::Size> naturalSizes(const Gtk::Widget& widget) {
    std::vector<FactsFlowRow::Size> sizes;
    for (auto* child = const_cast<Gtk::Widget&>(widget).get_first_child(); child; child = child->get_next_sibling()) {
        if (!child->should_layout()) continue;
        int minimum = 0, width = 0, height = 0, ignored = 0;
        child->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, width, ignored, ignored);
        child->measure(Gtk::Orientation::VERTICAL, width, minimum, height, ignored, ignored);
        sizes.push_back({static_cast<double>(width), static_cast<double>(height)});
    }
    return sizes;
}

VeskRGBA resolved(VeskColor::Token token) { return VeskColor{token}.resolved(DesignSystem::shared().appearance()); }

// Pango wants 16-bit channels: 0.5 becomes 32767.5, rounded to 32768. Without the clamp, a value
// just over 1 could wrap round to 0.
guint16 channel(double value) { return static_cast<guint16>(std::lround(std::clamp(value, 0.0, 1.0) * 65535)); }

Gtk::Widget* dot() {
    auto* made = Gtk::make_managed<Gtk::DrawingArea>();
    made->set_content_width(3);
    made->set_content_height(3);
    made->set_valign(Gtk::Align::CENTER);
    made->set_draw_func([](const Cairo::RefPtr<Cairo::Context>& cairo, int width, int height) {
        const VeskRGBA ink = resolved(VeskColor::Token::ink3);
        cairo->set_source_rgba(ink.red, ink.green, ink.blue, ink.alpha * 0.6);
        cairo->arc(width / 2.0, height / 2.0, 1.5, 0, 2 * M_PI);
        cairo->fill();
    });
    accessibility::hide(*made);
    return made;
}

}  // namespace

Glib::RefPtr<FactsFlowLayout> FactsFlowLayout::create() { return Glib::make_refptr_for_instance(new FactsFlowLayout()); }

FactsFlowLayout::FactsFlowLayout() : Glib::ObjectBase("VeskFactsFlowLayout") {}

Gtk::SizeRequestMode FactsFlowLayout::get_request_mode_vfunc(const Gtk::Widget&) const {
    return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

// Across, the minimum is the widest child alone on a line and the natural size is everything on
// one line: widths 40, 3 and 60 give 60 and 103 + 2 * 12 = 127. Down, both are the height of the
// rows that the given width leads to.
void FactsFlowLayout::measure_vfunc(const Gtk::Widget& widget, Gtk::Orientation orientation, int forSize, int& minimum,
                                    int& natural, int& minimumBaseline, int& naturalBaseline) const {
    minimumBaseline = naturalBaseline = -1;
    const auto sizes = naturalSizes(widget);
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        double widest = 0, line = 0;
        for (const auto& size : sizes) {
            widest = std::max(widest, size.width);
            line += size.width;
        }
        // With no children, size() - 1 would wrap round to a huge unsigned number.
        if (!sizes.empty()) line += kSpacing * static_cast<double>(sizes.size() - 1);
        minimum = static_cast<int>(std::ceil(widest));
        natural = static_cast<int>(std::ceil(line));
        return;
    }
    // GTK passes -1 when no width is set; the huge width then keeps everything on one line.
    const double width = forSize < 0 ? 1e9 : forSize;
    const auto rows = FactsFlowRow::arrange(width, sizes, kSpacing);
    minimum = natural = static_cast<int>(std::ceil(FactsFlowRow::size(rows, width, kLineSpacing).height));
}

void FactsFlowLayout::allocate_vfunc(const Gtk::Widget& widget, int width, int, int) {
    const auto sizes = naturalSizes(widget);
    const auto rows = FactsFlowRow::arrange(width, sizes, kSpacing);
    const auto placed = FactsFlowRow::place(rows, sizes, kSpacing, kLineSpacing);
    std::size_t i = 0;
    for (auto* child = const_cast<Gtk::Widget&>(widget).get_first_child(); child; child = child->get_next_sibling()) {
        if (!child->should_layout()) continue;
        // The index moves on only for laid-out children, by the same test as in naturalSizes; if
        // the two differed, later children would get each other's places. A child wider than the
        // line is cut to it: 300 in a line of 200 gets 200.
        const auto& at = placed[i];
        const auto& size = sizes[i++];
        child->size_allocate(Gtk::Allocation(static_cast<int>(std::lround(at.x)), static_cast<int>(std::lround(at.y)),
                                             static_cast<int>(std::min<double>(size.width, width)),
                                             static_cast<int>(size.height)),
                             -1);
    }
}

FactView::FactView(const StartTexts::Fact& fact, std::function<void()> action) : fact_(fact) {
    start_styles::install();
    add_css_class("vesk-fact");
    set_has_frame(false);
    // Markup and mnemonics are off so that &, < and _ in a fact appear as written.
    text_.set_use_markup(false);
    text_.set_use_underline(false);
    text_.set_single_line_mode(true);
    text_.set_text(fact.text);
    set_child(text_);
    accessibility::label(*this, fact.text);
    if (action) {
        set_tooltip_text("Open the thread");
        signal_clicked().connect(std::move(action));
        onHover(*this, [this](bool inside) {
            hovering_ = inside;
            style();
        });
    } else {
        // Without an action the button only carries text: the pointer passes through it and the
        // keyboard skips it.
        set_can_target(false);
        set_focusable(false);
        set_can_focus(false);
    }
    appearance_ += DesignSystem::shared().changed().connect([this] { style(); });
    style();
}

// Counts and times in semibold ink; the link underlined in ink3 under the pointer.
void FactView::style() {
    Pango::AttrList attributes;
    const VeskRGBA ink = resolved(VeskColor::Token::ink);
    for (const auto& span : fact_.strong) {
        // Pango counts in bytes and leaves out the end index: start 4 and length 2 cover bytes 4
        // and 5.
        auto place = [&](Pango::Attribute attribute) {
            attribute.set_start_index(static_cast<unsigned>(span.start));
            attribute.set_end_index(static_cast<unsigned>(span.start + span.length));
            attributes.insert(attribute);
        };
        place(Pango::Attribute::create_attr_weight(Pango::Weight::SEMIBOLD));
        place(Pango::Attribute::create_attr_foreground(channel(ink.red), channel(ink.green), channel(ink.blue)));
    }
    if (hovering_) {
        const VeskRGBA line = resolved(VeskColor::Token::ink3);
        auto underline = Pango::Attribute::create_attr_underline(Pango::Underline::SINGLE);
        auto colour = Pango::Attribute::create_attr_underline_color(channel(line.red), channel(line.green), channel(line.blue));
        attributes.insert(underline);
        attributes.insert(colour);
    }
    // The new list replaces the old one, which is how the underline goes when the pointer leaves.
    text_.set_attributes(attributes);
}

FactsLine::FactsLine(OpenThread openThread) : openThread_(std::move(openThread)) {
    set_layout_manager(FactsFlowLayout::create());
}

void FactsLine::show(const std::vector<StartTexts::Fact>& facts) {
    // Unchanged facts keep their widgets, and with them hover and focus. Otherwise all are
    // rebuilt: three facts give three views and two dots.
    if (facts == facts_ && get_first_child()) return;
    facts_ = facts;
    children::unparentAll(*this);
    for (std::size_t i = 0; i < facts.size(); ++i) {
        if (i) dot()->set_parent(*this);
        std::function<void()> action;
        // The id is copied because `facts` belongs to the caller. Without a thread the function
        // stays empty, which makes the view inert.
        if (auto thread = facts[i].thread) action = [this, id = *thread] { openThread_(id); };
        Gtk::make_managed<FactView>(facts[i], std::move(action))->set_parent(*this);
    }
    queue_resize();
}

}  // namespace vesk
