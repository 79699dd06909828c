#include "ui/settings/settings_window.h"

#include <algorithm>

#include <gtkmm/application.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/image.h>
#include <gtkmm/separator.h>
#include <gtkmm/shortcutcontroller.h>

#include "core/files/preferences.h"
#include "ui/design/accessibility.h"
#include "ui/design/css_text.h"
#include "ui/design/design_system.h"
#include "ui/design/symbols.h"
#include "ui/design/window_root.h"
#include "ui/settings/setting_form.h"

namespace vesk {
namespace {

constexpr const char* kStyles = R"css(
.vesk-settings-sidebar { background: none; padding: 10px 8px; }
.vesk-settings-sidebar row { border-radius: 7px; padding: 6px 10px; color: @vesk_ink; }
.vesk-settings-sidebar row:selected { background-color: @vesk_selection; }
)css";

void installStyles() {
    DesignSystem::install(FeatureStyles::settingsWindow, [] { return std::string(kStyles) + css::sized(".vesk-settings-sidebar label", 13); });
}

}  // namespace

SettingsWindow::SettingsWindow(std::vector<SettingsPaneEntry> panes, Preferences& preferences)
    : panes_(std::move(panes)), preferences_(preferences) {
    installStyles();
    set_default_size(kPaneWidth + 190, 640);
    set_hide_on_close(true);
    add_css_class("vesk-settings-window");
    // The root may outlive this object inside the toolkit's window; it then builds nothing.
    root_ = Gtk::make_managed<VeskWindowRoot>([this, alive = life_.watch()]() -> Gtk::Widget* {
        return alive.isOver() ? nullptr : build();
    });
    set_child(*root_);
    // Escape closes the window unless a list, field or menu inside answers it first; Ctrl+W is the
    // application's.
    auto keys = Gtk::ShortcutController::create();
    keys->add_shortcut(
        Gtk::Shortcut::create(Gtk::ShortcutTrigger::parse_string("Escape"),
                              Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
                                  close();
                                  return true;
                              })));
    add_controller(keys);
    stored_ += preferences_.changed().connect([this](const std::string& key) {
        if (key == settings_pane::kKey) follow();
    });
    follow();
}

SettingsWindow::~SettingsWindow() {
    life_.end();
    if (auto application = get_application()) application->remove_window(*this);
    unset_child();
}

bool SettingsWindow::has(SettingsPane pane) const {
    return std::any_of(panes_.begin(), panes_.end(), [pane](const auto& each) { return each.pane == pane; });
}

Gtk::Widget* SettingsWindow::paneWidget(SettingsPane pane) const {
    return stack_ ? stack_->get_child_by_name(std::string(settings_pane::rawValue(pane))) : nullptr;
}

Gtk::Widget* SettingsWindow::build() {
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
    sidebar_ = Gtk::make_managed<Gtk::ListBox>();
    sidebar_->add_css_class("vesk-settings-sidebar");
    sidebar_->set_selection_mode(Gtk::SelectionMode::BROWSE);
    sidebar_->set_size_request(180, -1);
    accessibility::label(*sidebar_, "Settings");
    stack_ = Gtk::make_managed<Gtk::Stack>();
    stack_->set_hexpand(true);
    stack_->set_size_request(kPaneWidth, -1);
    for (const auto& entry : panes_) {
        auto* label = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
        auto* icon = Gtk::make_managed<Gtk::Image>();
        icon->set_from_icon_name(symbols::iconName(settings_pane::symbol(entry.pane)));
        label->append(*icon);
        label->append(*setting_form::text(std::string(settings_pane::title(entry.pane))));
        auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
        row->set_child(*label);
        accessibility::label(*row, std::string(settings_pane::title(entry.pane)));
        sidebar_->append(*row);
        Gtk::Widget* pane = entry.make ? entry.make() : nullptr;
        if (!pane) pane = Gtk::make_managed<Gtk::Box>();
        stack_->add(*pane, std::string(settings_pane::rawValue(entry.pane)), std::string(settings_pane::title(entry.pane)));
    }
    sidebar_->signal_row_selected().connect([this](Gtk::ListBoxRow* row) {
        if (!row || selecting_) return;
        auto pane = panes_.at(static_cast<std::size_t>(row->get_index())).pane;
        if (pane != shown_) settings_pane::select(pane, preferences_);
    });
    tabsIntoPane();
    body->append(*sidebar_);
    body->append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::VERTICAL));
    body->append(*stack_);
    // A rebuilt root shows the pane it showed.
    if (!panes_.empty()) {
        selecting_ = true;
        auto position = static_cast<int>(std::find_if(panes_.begin(), panes_.end(), [this](const auto& e) {
                                              return e.pane == shown_;
                                          }) - panes_.begin());
        if (position >= static_cast<int>(panes_.size())) position = 0;
        sidebar_->select_row(*sidebar_->get_row_at_index(position));
        stack_->set_visible_child(std::string(settings_pane::rawValue(panes_[static_cast<std::size_t>(position)].pane)));
        selecting_ = false;
    }
    return body;
}

void SettingsWindow::tabsIntoPane() {
    // The arrows move in the sidebar; Tab goes on into the shown pane, Shift+Tab to its last control.
    auto keys = Gtk::EventControllerKey::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType modifiers) {
            if (key != GDK_KEY_Tab && key != GDK_KEY_KP_Tab && key != GDK_KEY_ISO_Left_Tab) return false;
            if ((modifiers & (Gdk::ModifierType::CONTROL_MASK | Gdk::ModifierType::ALT_MASK)) != Gdk::ModifierType{})
                return false;
            bool back = key == GDK_KEY_ISO_Left_Tab ||
                        (modifiers & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK;
            Gtk::Widget* pane = stack_ ? stack_->get_visible_child() : nullptr;
            return pane && pane->child_focus(back ? Gtk::DirectionType::TAB_BACKWARD : Gtk::DirectionType::TAB_FORWARD);
        },
        false);
    sidebar_->add_controller(keys);
}

void SettingsWindow::follow() {
    auto stored = settings_pane::stored(preferences_);
    shown_ = has(stored) ? stored : SettingsPane::general;
    set_title(std::string(settings_pane::title(shown_)));
    if (!stack_ || !sidebar_) return;
    for (std::size_t i = 0; i < panes_.size(); ++i) {
        if (panes_[i].pane != shown_) continue;
        selecting_ = true;
        sidebar_->select_row(*sidebar_->get_row_at_index(static_cast<int>(i)));
        selecting_ = false;
        stack_->set_visible_child(std::string(settings_pane::rawValue(shown_)));
    }
}

}  // namespace vesk
