#include "app/shell/passwords_pane_factory.h"

#include "core/passwords/password_manager.h"
#include "ui/settings/form_rows.h"
#include "ui/settings/passwords_settings_pane.h"

namespace vesk::passwords_pane {

Gtk::Widget* make() { return form_rows::scrolled(*Gtk::make_managed<PasswordsSettingsPane>(PasswordManager::shared())); }

}  // namespace vesk::passwords_pane
