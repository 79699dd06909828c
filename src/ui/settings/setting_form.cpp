#include "ui/settings/setting_form.h"

#include <memory>

#include <gdkmm/clipboard.h>
#include <gtkmm/image.h>
#include <gtkmm/separator.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/stringobject.h>
#include <sigc++/adaptors/track_obj.h>

#include "core/base/next_turn.h"
#include "ui/design/accessibility.h"
#include "ui/design/children.h"
#include "ui/design/controls.h"
#include "ui/design/css_text.h"
#include "ui/design/design_system.h"
#include "ui/settings/form_rows.h"

namespace vesk {
namespace {

constexpr unsigned kCopiedMs = 1200;

constexpr const char* kStyles = R"css(
.vesk-settings-form { background: none; }
.vesk-settings-group { background-color: @vesk_paper; color: @vesk_ink; border-radius: 10px; border: 1px solid @vesk_line; }
.vesk-settings-row { padding: 9px 12px; }
.vesk-settings-rule { background-color: @vesk_line; min-height: 1px; margin: 0 12px; }
.vesk-settings-header { color: @vesk_ink2; font-weight: 600; margin: 10px 4px 2px 4px; }
.vesk-settings-footer { margin: 0 4px 4px 4px; }
.vesk-settings-ok { color: @vesk_ok; }
.vesk-settings-error { color: @vesk_bad; }
.vesk-settings-command { font-family: monospace; }
)css";

}  // namespace

namespace setting_form {

void installStyles() {
    DesignSystem::install(FeatureStyles::settingForm, [] {
        return kStyles + css::sized({
            {".vesk-setting-note", 12.5},
            {".vesk-settings-header", 12},
            {".vesk-settings-title", 13},
            {".vesk-settings-name", 13, " font-weight: 500;"},
            {".vesk-settings-secondary", 12.5},
            {".vesk-settings-command", 10.5},
            {".vesk-wall-caption", 11.5},
            {".vesk-wall-caption.selected", 11.5, " font-weight: 600;"},
        });
    });
}

}  // namespace setting_form

Gtk::Label* settingNote(const std::string& text) {
    setting_form::installStyles();
    auto* note = setting_form::text(text, {"vesk-setting-note", "vesk-ink3"});
    note->set_wrap(true);
    note->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    note->set_max_width_chars(1);  // wraps to the width it is given instead of widening the form
    note->set_hexpand(true);
    return note;
}

namespace setting_form {

Gtk::Label* text(const std::string& text, std::initializer_list<const char*> classes) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_use_markup(false);
    label->set_use_underline(false);
    label->set_text(text);
    label->set_xalign(0);
    for (const char* each : classes) label->add_css_class(each);
    return label;
}

Gtk::Label* secondary(const std::string& line) {
    auto* label = text(line, {"vesk-settings-secondary", "vesk-ink2"});
    label->set_wrap(true);
    label->set_max_width_chars(1);
    label->set_hexpand(true);
    return label;
}

// A tree taken out of its window may be kept alive by a stray reference; its models may be gone.
static std::function<void()> whileInWindow(Gtk::Widget& owner, std::function<void()> work) {
    return [&owner, work = std::move(work)] {
        if (owner.get_root()) work();
    };
}

void follow(Gtk::Widget& owner, sigc::signal<void()>& signal, std::function<void()> slot) {
    children::cutWhenGone(owner, {signal.connect(sigc::track_obj(whileInWindow(owner, std::move(slot)), owner))});
}

std::function<void()> whileAlive(Gtk::Widget& owner, std::function<void()> work) {
    return children::lifetimeOf(owner).guard(whileInWindow(owner, std::move(work)));
}

void afterSignal(Gtk::Widget& owner, std::function<void()> work) {
    main_loop::soon(children::lifetimeOf(owner), whileInWindow(owner, std::move(work)));
}

}  // namespace setting_form

SettingsForm::SettingsForm() {
    setting_form::installStyles();
    add_css_class("vesk-settings-form");
    set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    set_propagate_natural_height(true);
    column_.set_margin(20);
    column_.set_margin_top(14);
    set_child(column_);
}

Gtk::Box& SettingsForm::section(const std::string& header, const std::string& footer) {
    if (!header.empty()) {
        auto* heading = setting_form::text(header, {"vesk-settings-header"});
        accessibility::heading(*heading, 2);
        column_.append(*heading);
    }
    auto* group = form_rows::rowGroup();
    column_.append(*group);
    if (!footer.empty()) {
        auto* note = settingNote(footer);
        note->add_css_class("vesk-settings-footer");
        column_.append(*note);
    }
    return *group;
}

void SettingsForm::add(Gtk::Box& section, Gtk::Widget& row) {
    if (section.get_first_child()) {
        auto* rule = Gtk::make_managed<Gtk::Box>();
        rule->add_css_class("vesk-settings-rule");
        section.append(*rule);
    }
    row.add_css_class("vesk-settings-row");
    section.append(row);
}

Gtk::Box& SettingsForm::row(Gtk::Box& section, const std::string& title, const std::string& note, Gtk::Widget* control) {
    auto* made = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    texts->set_hexpand(true);
    texts->set_valign(Gtk::Align::CENTER);
    auto* heading = setting_form::text(title, {"vesk-settings-title"});
    heading->set_wrap(true);
    texts->append(*heading);
    if (!note.empty()) texts->append(*settingNote(note));
    made->append(*texts);
    if (control) {
        control->set_valign(Gtk::Align::CENTER);
        if (!dynamic_cast<Gtk::Label*>(control)) accessibility::label(*control, title);
        made->append(*control);
    }
    add(section, *made);
    return *made;
}

Gtk::Switch& SettingsForm::toggle(Gtk::Box& section, const std::string& title, const std::string& note, bool on,
                                  std::function<void(bool)> changed) {
    auto* control = Gtk::make_managed<Gtk::Switch>();
    control->set_active(on);
    control->property_active().signal_changed().connect(
        [control, changed = std::move(changed)] { changed(control->get_active()); });
    row(section, title, note, control);
    return *control;
}

namespace {

// The popup's rows as the toolkit draws them, a label and a check on the chosen one, each named by
// its text: the toolkit's own rows are read without a name.
Glib::RefPtr<Gtk::ListItemFactory> namedRows() {
    auto factory = Gtk::SignalListItemFactory::create();
    factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
        auto* label = Gtk::make_managed<Gtk::Label>();
        label->set_xalign(0);
        label->set_hexpand(true);
        auto* check = Gtk::make_managed<Gtk::Image>();
        check->set_from_icon_name("object-select-symbolic");
        accessibility::hide(*check);
        row->append(*label);
        row->append(*check);
        item->set_child(*row);
        item->property_selected().signal_changed().connect(
            sigc::track_obj([check, item = item.get()] { check->set_opacity(item->get_selected() ? 1 : 0); }, *check));
    });
    factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
        auto* row = item->get_child();
        auto text = std::dynamic_pointer_cast<Gtk::StringObject>(item->get_item());
        if (!row || !text) return;
        auto* label = dynamic_cast<Gtk::Label*>(row->get_first_child());
        if (label) label->set_text(text->get_string());
        if (auto* check = row->get_last_child()) check->set_opacity(item->get_selected() ? 1 : 0);
        if (auto* held = row->get_parent()) accessibility::label(*held, text->get_string());
    });
    return factory;
}

}  // namespace

Gtk::DropDown& SettingsForm::picker(Gtk::Box& section, const std::string& title, const std::vector<std::string>& entries,
                                    int selected, std::function<void(int)> changed) {
    std::vector<Glib::ustring> strings(entries.begin(), entries.end());
    auto* control = Gtk::make_managed<Gtk::DropDown>(Gtk::StringList::create(strings));
    control->set_list_factory(namedRows());
    control->set_selected(selected < 0 ? GTK_INVALID_LIST_POSITION : static_cast<guint>(selected));
    control->property_selected().signal_changed().connect([control, changed = std::move(changed)] {
        auto chosen = control->get_selected();
        if (chosen != GTK_INVALID_LIST_POSITION) changed(static_cast<int>(chosen));
    });
    row(section, title, "", control);
    return *control;
}

std::vector<Gtk::CheckButton*> SettingsForm::radios(Gtk::Box& section, const std::string& title,
                                                    const std::vector<std::string>& entries, int selected,
                                                    std::function<void(int)> changed) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
    column->append(*setting_form::text(title, {"vesk-settings-title"}));
    std::vector<Gtk::CheckButton*> buttons;
    auto shared = std::make_shared<std::function<void(int)>>(std::move(changed));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto* button = Gtk::make_managed<Gtk::CheckButton>(entries[i]);
        // GTK reads a check button as a check box even in a group; the role holds once realized.
        g_object_set(button->gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_RADIO, nullptr);
        if (!buttons.empty()) button->set_group(*buttons.front());
        button->set_active(static_cast<int>(i) == selected);
        button->signal_toggled().connect([button, shared, i] {
            if (button->get_active()) (*shared)(static_cast<int>(i));
        });
        buttons.push_back(button);
        column->append(*button);
    }
    add(section, *column);
    return buttons;
}

LiveBox::LiveBox(Build build, Gtk::Orientation orientation, int spacing)
    : Gtk::Box(orientation, spacing), build_(std::move(build)) {
    rebuild();
}

void LiveBox::watch(sigc::signal<void()>& signal) {
    setting_form::follow(*this, signal, [this] {
        if (pending_) return;
        pending_ = true;
        setting_form::afterSignal(*this, [this] {
            pending_ = false;
            rebuild();
        });
    });
}

void LiveBox::rebuild() {
    children::releaseFocus(*this);
    while (Gtk::Widget* child = get_first_child()) remove(*child);
    if (build_) build_(*this);
}

Gtk::Button* setting_form::copyButton(const std::string& command, const CopiedCommands& copied, LiveBox& owner) {
    auto* copy = vesk_controls::button({copied->contains(command) ? "Copied" : "Copy"},
                                       {VeskButtonStyle::Kind::quiet, VeskButtonStyle::Size::small});
    copy->set_focus_on_click(false);
    accessibility::label(*copy, "Copy " + command);
    copy->signal_clicked().connect([copy, command, copied, &owner] {
        copy->get_clipboard()->set_text(command);
        copied->insert(command);
        afterSignal(owner, [&owner] { owner.rebuild(); });
        auto rebuild = whileAlive(owner, [&owner] { owner.rebuild(); });
        main_loop::after(std::chrono::milliseconds(kCopiedMs), [rebuild, copied, command] {
            copied->erase(command);
            rebuild();
        });
    });
    return copy;
}

}  // namespace vesk
