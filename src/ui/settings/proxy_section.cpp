#include "ui/settings/proxy_section.h"

#include <memory>

#include <gtkmm/entry.h>
#include <gtkmm/eventcontrollerfocus.h>

#include "core/files/preferences.h"
#include "core/network/proxy_choice.h"
#include "ui/design/accessibility.h"
#include "ui/settings/setting_form.h"

namespace vesk::proxy_section {
namespace {

std::string joined(const std::vector<std::string>& hosts) {
    std::string text;
    for (const auto& host : hosts) text += (text.empty() ? "" : ", ") + host;
    return text;
}

// The typed fields and the choice they make; stored only once the address is usable.
struct ProxyForm {
    Preferences& preferences;
    Gtk::Entry* address = nullptr;
    Gtk::Entry* exceptions = nullptr;
    Gtk::Label* problem = nullptr;
    int mode = 0;

    void store() {
        ProxyChoice choice;
        choice.mode = mode == 1   ? ProxyChoice::Mode::none
                      : mode == 2 ? ProxyChoice::Mode::manual
                                  : ProxyChoice::Mode::system;
        choice.exceptions = ProxyChoice::exceptionsFrom(exceptions->get_text());
        std::string typed = address->get_text();
        problem->set_text(choice.mode == ProxyChoice::Mode::manual ? addressProblem(typed) : "");
        problem->set_visible(!problem->get_text().empty());
        if (auto url = ProxyChoice::proxyURL(typed)) choice.address = *url;
        // A manual choice without a usable address keeps the last choice stored.
        if (choice.mode == ProxyChoice::Mode::manual && choice.address.empty()) return;
        choice.write(preferences);
    }
};

Gtk::Entry* field(const std::string& name, const std::string& placeholder, const std::string& text) {
    auto* entry = Gtk::make_managed<Gtk::Entry>();
    entry->set_placeholder_text(placeholder);
    entry->set_text(text);
    entry->set_hexpand(true);
    entry->set_width_chars(28);
    accessibility::label(*entry, name);
    return entry;
}

}  // namespace

std::string addressProblem(const std::string& typed) {
    if (typed.find_first_not_of(" \t") == std::string::npos) return "Type the proxy\u2019s address, as host:port.";
    if (!ProxyChoice::proxyURL(typed))
        return "Not a proxy address: type host:port, or http://, https://, socks4:// or socks5:// with host:port.";
    return "";
}

void add(SettingsForm& form, Preferences& preferences) {
    auto& section = form.section("Proxy", "Private windows use the same proxy.");
    ProxyChoice stored = ProxyChoice::read(preferences);
    // Held by the fields' and buttons' handlers: it goes with them.
    auto state = std::make_shared<ProxyForm>(
        ProxyForm{preferences, field("Proxy address", "proxy.example.com:8080", stored.address),
                  field("No proxy for", "localhost, 127.0.0.1, *.lan", joined(stored.exceptions)), nullptr,
                  static_cast<int>(stored.mode)});
    SettingsForm::radios(section, "Connection", {"Use the system\u2019s proxy settings", "No proxy", "Manual proxy"},
                         state->mode, [state](int chosen) {
                             state->mode = chosen;
                             state->address->set_sensitive(chosen == 2);
                             state->exceptions->set_sensitive(chosen == 2);
                             state->store();
                         });
    SettingsForm::row(section, "Address", "", state->address);
    SettingsForm::row(section, "No proxy for", "", state->exceptions);
    state->problem = settingNote("");
    state->problem->set_visible(false);
    SettingsForm::add(section, *state->problem);
    for (Gtk::Entry* entry : {state->address, state->exceptions}) {
        entry->set_sensitive(state->mode == 2);
        entry->signal_activate().connect([state] { state->store(); });
        auto focus = Gtk::EventControllerFocus::create();
        focus->signal_leave().connect([state] { state->store(); });
        entry->add_controller(focus);
    }
}

}  // namespace vesk::proxy_section
