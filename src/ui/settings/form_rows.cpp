#include "ui/settings/form_rows.h"

#include "ui/design/controls.h"
#include "ui/design/css_text.h"
#include "ui/design/design_system.h"

namespace vesk::form_rows {

void installStyles() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    DesignSystem::shared().addStyles([] {
        return std::string(".vesk-settings-form { padding: 20px; }\n"
                           ".vesk-settings-group { background-color: @vesk_paperRaised; border-radius: 10px; padding: 12px 14px;"
                           " box-shadow: 0 0 0 0.5px @vesk_line; }\n"
                           ".vesk-settings-heading { font-weight: 600; color: @vesk_ink; }\n"
                           ".vesk-settings-ink { color: @vesk_ink; }\n"
                           ".vesk-settings-ink3 { color: @vesk_ink3; }\n") +
               css::sized(".vesk-settings-note", 12.5, " color: @vesk_ink3;") + css::sized(".vesk-settings-heading", 13);
    });
}

Gtk::Label* text(const std::string& words, const std::string& style) {
    auto* label = Gtk::make_managed<Gtk::Label>(words);
    label->set_xalign(0);
    label->add_css_class(style);
    return label;
}

Gtk::Button* button(const std::string& title) {
    auto* made = vesk_controls::button({title}, {VeskButtonStyle::Kind::secondary, VeskButtonStyle::Size::regular});
    made->set_valign(Gtk::Align::CENTER);
    return made;
}

Gtk::DropDown* picker(const std::vector<std::string>& titles, guint chosen) {
    std::vector<Glib::ustring> items(titles.begin(), titles.end());
    auto* dropDown = Gtk::make_managed<Gtk::DropDown>(Gtk::StringList::create(items));
    dropDown->set_selected(chosen);
    dropDown->set_valign(Gtk::Align::CENTER);
    return dropDown;
}

Gtk::Widget* spacer() {
    auto* space = Gtk::make_managed<Gtk::Box>();
    space->set_hexpand(true);
    return space;
}

void clear(Gtk::Box& box) {
    while (auto* child = box.get_first_child()) box.remove(*child);
}

}  // namespace vesk::form_rows
