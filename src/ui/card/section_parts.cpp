#include "ui/card/section_parts.h"

#include "ui/design/controls.h"
#include "ui/design/text_scale.h"

namespace vesk::section_parts {

Gtk::Label* heading(const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->add_css_class("vesk-ink3");
    auto attributes = Pango::AttrList();
    auto font = Pango::Attribute::create_attr_font_desc(vesk_font::eyebrow(13, VeskChromeType::serif));
    attributes.insert(font);
    label->set_attributes(attributes);
    return label;
}

Gtk::Button* quietButton(const std::string& title) {
    auto* button = vesk_controls::button({title}, {VeskButtonStyle::Kind::quiet, VeskButtonStyle::Size::small});
    button->set_focus_on_click(false);
    return button;
}

}  // namespace vesk::section_parts
