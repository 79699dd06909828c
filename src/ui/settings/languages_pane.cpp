/*
 * Builds the pane with one spelling switch for each installed dictionary. The switches share one
 * list of chosen codes, and each change rewrites the whole preference from that list.
 */
#include "core/files/preferences.h"
#include "core/spelling/spell_checker.h"
#include "ui/settings/setting_form.h"
#include "ui/settings/settings_panes.h"

namespace vesk::settings_panes {

Gtk::Widget* languages(Languages models) {
    auto* form = Gtk::make_managed<SettingsForm>();
    form->set_name("languages-pane");
    auto& section = form->section(
        "Spelling", "Words these dictionaries do not know are underlined in pages and in Vesk\u2019s own fields.");
    // Without a dictionary there is nothing to switch, so the section holds only a note.
    if (models.installed.empty()) {
        auto* missing = settingNote(spelling::kNoDictionary);
        missing->set_name("no-dictionary");
        SettingsForm::add(section, *missing);
        return form;
    }
    // Shared by the handlers of all the switches, so that a second change builds on the first and
    // not on the choice read when the pane was made.
    auto chosen = std::make_shared<std::vector<std::string>>(spelling::chosen(models.preferences, models.installed));
    for (const auto& code : models.installed) {
        bool on = std::find(chosen->begin(), chosen->end(), code) != chosen->end();
        auto& toggle = SettingsForm::toggle(
            section, spelling::languageName(code), "", on,
            [&preferences = models.preferences, installed = models.installed, chosen, code](bool now) {
                // Erasing first keeps a code from being listed twice. With de, en and fr installed
                // and fr chosen, turning on en gives fr, en here and stores en, fr.
                std::erase(*chosen, code);
                if (now) chosen->push_back(code);
                // In the order the dictionaries are listed.
                std::vector<std::string> ordered;
                for (const auto& each : installed) {
                    if (std::find(chosen->begin(), chosen->end(), each) != chosen->end()) ordered.push_back(each);
                }
                preferences.set(spelling::kLanguagesKey, ordered);
            });
        toggle.set_name(code);
    }
    return form;
}

}  // namespace vesk::settings_panes
