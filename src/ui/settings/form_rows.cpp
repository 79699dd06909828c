#include "ui/settings/form_rows.h"

#include "ui/design/accessibility.h"
#include "ui/design/controls.h"
#include "ui/design/css_text.h"
#include "ui/design/design_system.h"
#include "ui/settings/setting_form.h"

namespace vesk::form_rows {

void installStyles() {
    setting_form::installStyles();
    DesignSystem::install(FeatureStyles::formRows, [] {
        return std::string(".vesk-settings-pane { padding: 14px 20px 20px 20px; }\n"
                           ".vesk-settings-group.vesk-settings-padded { padding: 12px 14px; }\n"
                           ".vesk-settings-ink { color: @vesk_ink; }\n"
                           ".vesk-settings-ink3 { color: @vesk_ink3; }\n") +
               css::sized(".vesk-settings-note", 12.5, " color: @vesk_ink3;");
    });
}

Gtk::Box* group(int spacing) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, spacing);
    box->add_css_class("vesk-settings-group");
    box->add_css_class("vesk-settings-padded");
    return box;
}

Gtk::Box* rowGroup() {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
    box->add_css_class("vesk-settings-group");
    return box;
}

Gtk::Label* header(const std::string& words) {
    auto* made = text(words, "vesk-settings-header");
    accessibility::heading(*made, 2);
    return made;
}

Gtk::Box* sheetField(const std::string& title, Gtk::Widget& input, int titleWidth) {
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    auto* label = Gtk::make_managed<Gtk::Label>(title);
    label->set_xalign(1);
    label->set_size_request(titleWidth, -1);
    line->append(*label);
    input.set_hexpand(true);
    line->append(input);
    return line;
}

Gtk::Label* sheetNote(const std::string& words, int widthChars) {
    auto* note = Gtk::make_managed<Gtk::Label>(words);
    note->set_wrap(true);
    note->set_xalign(0);
    note->set_max_width_chars(widthChars);
    note->add_css_class("dim-label");
    return note;
}

Gtk::ScrolledWindow* scrolled(Gtk::Widget& pane) {
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->set_child(pane);
    return scroller;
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

Gtk::DropDown* picker(const std::string& name, const std::vector<std::string>& titles, guint chosen) {
    std::vector<Glib::ustring> items(titles.begin(), titles.end());
    auto* dropDown = Gtk::make_managed<Gtk::DropDown>(Gtk::StringList::create(items));
    accessibility::label(*dropDown, name);
    dropDown->set_selected(chosen);
    dropDown->set_valign(Gtk::Align::CENTER);
    return dropDown;
}

void clear(Gtk::Box& box) {
    while (auto* child = box.get_first_child()) box.remove(*child);
}

void cancelOnEscapeAndClose(Gtk::Window& sheet, std::function<void()> cancel) {
    vesk_controls::onEscape(sheet, cancel);
    sheet.signal_close_request().connect(
        [cancel] {
            cancel();
            return true;
        },
        false);
}

Gtk::Box* cancelAndSave(Gtk::Button& cancel, Gtk::Button& save, std::function<void()> onCancel,
                        std::function<void()> onSave) {
    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    buttons->set_halign(Gtk::Align::END);
    cancel.set_label("Cancel");
    save.set_label("Save");
    save.add_css_class("suggested-action");
    cancel.signal_clicked().connect(std::move(onCancel));
    save.signal_clicked().connect(std::move(onSave));
    buttons->append(cancel);
    buttons->append(save);
    return buttons;
}

void showProblem(Gtk::Box& slot, const std::optional<std::string>& problem) {
    clear(slot);
    if (problem) slot.append(*vesk_controls::errorLine(*problem));
}

}  // namespace vesk::form_rows
