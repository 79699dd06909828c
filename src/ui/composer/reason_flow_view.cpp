/*
 * Lays out a sentence as separate labels, one for each token, that wrap like text. The constructor
 * makes the labels once; afterwards measuring and allocation both go through measured() and
 * FlowLayout with the same gap, so the height asked for matches the lines placed. A change in the
 * design system sets the fonts again and queues a new layout. The labels are parented by hand, so
 * release() has to unparent them.
 */
#include "ui/composer/reason_flow_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <gtkmm/label.h>
#include <pangomm/attrlist.h>

#include "core/composer/reason_flow.h"
#include "ui/composer/composer_styles.h"
#include "ui/design/accessibility.h"
#include "ui/design/design_system.h"
#include "ui/design/text_scale.h"

namespace vesk {
namespace {

}  // namespace

ReasonFlowView::ReasonFlowView(const std::string& reason, Style style)
    : Glib::ObjectBase("VeskReasonFlow"), style_(style) {
    composer_styles::install();
    add_css_class("vesk-reason-flow");
    for (const auto& token : ReasonFlow::tokens(reason)) {
        auto* label = Gtk::make_managed<Gtk::Label>(token.text);
        label->set_wrap(false);
        label->set_xalign(0);
        // With boldWords at 2, a word with id 1 is bold and one with id 2 is not. A code token
        // with id 1 stays a chip and is not made bold.
        bool bold = !token.isCode && token.id < style_.boldWords;
        if (token.isCode) label->add_css_class("vesk-code-chip");
        else label->add_css_class(bold ? "ink" : style_.colour);
        // The pieces are hidden from assistive technology, which reads the whole sentence from the
        // label set on the view below.
        accessibility::hide(*label);
        label->set_parent(*this);
        tokens_.push_back({label, token.gapBefore, bold});
    }
    applyFonts();
    restyled_ += DesignSystem::shared().changed().connect([this] {
        applyFonts();
        queue_resize();
    });
    g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_LABEL, nullptr);
    accessibility::label(*this, ReasonText::spoken(reason));
}

// Lets go of the tokens when GTK disposes the view, which comes before the destructor.
void ReasonFlowView::release() {
    // Cut first, so a design change cannot reach labels that are being let go.
    restyled_.cut();
    for (auto& token : tokens_) token.view->unparent();
    tokens_.clear();
}

std::vector<Gtk::Widget*> ReasonFlowView::tokenViews() const {
    std::vector<Gtk::Widget*> out;
    for (const auto& token : tokens_) out.push_back(token.view);
    return out;
}

// Words take the sentence's font; code chips take theirs from the stylesheet.
void ReasonFlowView::applyFonts() {
    for (auto& token : tokens_) {
        if (token.view->has_css_class("vesk-code-chip")) continue;
        Pango::AttrList attributes;
        auto font = Pango::Attribute::create_attr_font_desc(
            vesk_font::system(style_.fontSize, token.bold ? Pango::Weight::SEMIBOLD : Pango::Weight::NORMAL));
        attributes.insert(font);
        // The cast holds because the constructor puts nothing but labels into tokens_.
        static_cast<Gtk::Label*>(token.view)->set_attributes(attributes);
    }
}

// Each token at its ideal size.
std::vector<FlowLayout::Item> ReasonFlowView::measured() const {
    std::vector<FlowLayout::Item> out;
    for (const auto& token : tokens_) {
        int minW = 0, natW = 0, minH = 0, natH = 0, ignored = 0;
        token.view->measure(Gtk::Orientation::HORIZONTAL, -1, minW, natW, ignored, ignored);
        // The height is taken at the natural width, the width the token is later given.
        token.view->measure(Gtk::Orientation::VERTICAL, natW, minH, natH, ignored, ignored);
        out.push_back({static_cast<double>(natW), static_cast<double>(natH), token.gapBefore});
    }
    return out;
}

HeightForWidth::Extent ReasonFlowView::widths() const {
    auto laid = measured();
    double widest = 0;
    for (const auto& item : laid) widest = std::max(widest, item.width);
    // The natural width is that of a single endless line: tokens of 40 and 30 with a gap of 3.6
    // make 73.6, rounded up to 74 so the line is not short by a fraction. The minimum is the
    // widest token, here 40, since tokens do not wrap inside.
    auto line = FlowLayout::size(laid, std::numeric_limits<double>::infinity(), style_.gap, style_.lineHeight);
    const int minimum = static_cast<int>(std::ceil(widest));
    return {minimum, std::max(minimum, static_cast<int>(std::ceil(line.width)))};
}

HeightForWidth::Extent ReasonFlowView::heightsFor(int width) const {
    // GTK passes a negative width when it sets no limit, which gives the height of one line.
    double offered = width < 0 ? std::numeric_limits<double>::infinity() : width;
    auto fit = FlowLayout::size(measured(), offered, style_.gap, style_.lineHeight);
    const int height = static_cast<int>(std::ceil(fit.height));
    return {height, height};
}

void ReasonFlowView::size_allocate_vfunc(int width, int, int) {
    auto laid = measured();
    auto lines = FlowLayout::lines(laid, width, style_.gap);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        for (const auto& entry : lines[k]) {
            // Centres the token in its line: with lines of 19, a token 15 tall on the second line
            // starts at 19 + 2 = 21. A taller one, say 23, starts 2 above its line.
            double y = k * style_.lineHeight + (style_.lineHeight - entry.height) / 2;
            Gtk::Allocation place(static_cast<int>(std::lround(entry.x)), static_cast<int>(std::lround(y)),
                                  static_cast<int>(entry.width), static_cast<int>(entry.height));
            // entry.index leads back to the token, as measured() keeps the order of tokens_; -1
            // means no baseline.
            tokens_[entry.index].view->size_allocate(place, -1);
        }
    }
}

}  // namespace vesk
