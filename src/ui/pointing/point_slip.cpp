#include "ui/pointing/point_slip.h"

#include <gtkmm/image.h>

#include "ui/design/accessibility.h"
#include "ui/design/children.h"
#include "ui/design/symbols.h"
#include "ui/pointing/element_views.h"

namespace vesk {

PointSlip::PointSlip(PointPicker& picker, double width) : Gtk::Box(Gtk::Orientation::HORIZONTAL, 10), picker_(picker) {
    pointing_styles::install();
    add_css_class("vesk-point-slip");
    add_css_class("vesk-elevation-e3");
    set_size_request(static_cast<int>(width), 40);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(symbols::iconName("scope"));
    icon->set_pixel_size(13);
    accessibility::hide(*icon);
    append(*icon);
    auto* text = Gtk::make_managed<Gtk::Label>(instruction);
    text->add_css_class("instruction");
    text->set_single_line_mode(true);
    text->set_hexpand(true);
    text->set_xalign(0);
    text->set_margin_end(8);
    append(*text);
    count_ = Gtk::make_managed<Gtk::Label>();
    count_->add_css_class("count");
    append(*count_);
    links_.push_back(picker_.count.observe([this] { showCount(); }));
    children::releaseOnDestroy(*this, [this] {
        for (auto& link : links_) link.disconnect();
        links_.clear();
    });
    showCount();
}

PointSlip::~PointSlip() {
    for (auto& link : links_) link.disconnect();
}

void PointSlip::showCount() {
    int count = picker_.count.get();
    std::string text = count >= 1 ? std::to_string(count) + " of 3" : "";
    count_->set_text(text);
    count_->set_visible(count >= 1);
    std::string spoken = count >= 1 ? std::string(spokenInstruction) + " " + text : spokenInstruction;
    accessibility::label(*this, spoken);
}

}  // namespace vesk
