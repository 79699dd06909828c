#include "app/shell/passwords_pane_factory.h"

#include "core/passwords/address_book.h"
#include "core/passwords/password_manager.h"
#include "ui/settings/addresses_section.h"
#include "ui/settings/form_rows.h"
#include "ui/settings/passwords_settings_pane.h"

namespace vesk::passwords_pane {

Gtk::Widget* make() {
    auto* pane = Gtk::make_managed<PasswordsSettingsPane>(PasswordManager::shared());
    pane->append(*Gtk::make_managed<AddressesSection>(AddressBook::shared()));
    return form_rows::scrolled(*pane);
}

}  // namespace vesk::passwords_pane
