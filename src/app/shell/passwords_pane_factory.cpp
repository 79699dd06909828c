#include "app/shell/passwords_pane_factory.h"

#include "core/passwords/password_manager.h"
#include "ui/settings/passwords_settings_pane.h"

namespace vesk::passwords_pane {

Gtk::Widget* make() { return Gtk::make_managed<PasswordsSettingsPane>(PasswordManager::shared()); }

}  // namespace vesk::passwords_pane
