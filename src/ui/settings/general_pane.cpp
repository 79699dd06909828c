#include <gtkmm/button.h>

#include "core/base/main_loop.h"
#include "core/files/preferences.h"
#include "core/release/app_version.h"
#include "core/release/update_checker.h"
#include "core/search/search_engine.h"
#include "core/search/user_engines.h"
#include "ui/design/accessibility.h"
#include "ui/design/controls.h"
#include "ui/design/live_view.h"
#include "ui/settings/profiles_section.h"
#include "ui/settings/proxy_section.h"
#include "ui/settings/search_engine_sheet.h"
#include "ui/settings/setting_form.h"
#include "ui/settings/settings_panes.h"

namespace vesk::settings_panes {
namespace {

constexpr const char* kEngineKey = "VeskSearchEngine";
constexpr const char* kSuggestionsKey = "VeskSearchSuggestions";
constexpr const char* kEngineNames[] = {"Google", "DuckDuckGo", "Bing", "Kagi", "Ecosia"};

std::string engineName(SearchEngine engine) { return kEngineNames[static_cast<int>(engine)]; }

void defaultBrowserSection(Gtk::Box& box, DefaultBrowser& browser) {
    using Kind = DefaultBrowser::Status::Kind;
    const auto& status = browser.status().get();
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    auto* line = setting_form::text(defaultBrowserStatus(status), {"vesk-settings-title"});
    line->set_hexpand(true);
    row->append(*line);
    if (status.kind != Kind::vesk) {
        if (browser.isRequesting().get()) row->append(*Gtk::make_managed<Spinner>(13, false, true));
        auto* make = vesk_controls::button({"Make Default Browser"}, {});
        make->set_sensitive(browser.canRequest() && !browser.isRequesting().get());
        make->signal_clicked().connect([&browser] { browser.makeDefault(); });
        row->append(*make);
    }
    SettingsForm::add(box, *row);
    if (const auto& failure = browser.failure().get()) {
        box.append(*vesk_controls::errorLine(*failure));
    } else if (status.kind != Kind::vesk) {
        // A greyed button says why.
        auto* note = settingNote(browser.unavailable().value_or("Links you open in other apps open in Vesk, each in its own tab."));
        note->set_margin_start(12);
        note->set_margin_bottom(9);
        box.append(*note);
    }
}

// The built-in engines, then the user's own, each with what "VeskSearchEngine" stores for it.
struct EngineChoices {
    std::vector<std::string> names;
    std::vector<std::string> stored;
    int selected = 0;
};

EngineChoices engineChoices(const Preferences& preferences) {
    EngineChoices choices;
    for (SearchEngine each : allSearchEngines()) {
        choices.names.push_back(engineName(each));
        choices.stored.emplace_back(rawValue(each));
    }
    choices.selected = static_cast<int>(preferredSearchEngine(preferences));
    auto chosen = user_search_engines::chosen(preferences);
    for (const UserSearchEngine& each : user_search_engines::all(preferences)) {
        if (chosen && chosen->id == each.id) choices.selected = static_cast<int>(choices.names.size());
        choices.names.push_back(each.name);
        choices.stored.push_back(each.id);
    }
    return choices;
}

std::string chosenSuggestionsNote(const Preferences& preferences) {
    if (auto chosen = user_search_engines::chosen(preferences)) {
        return chosen->name +
               " offers no suggestions. Pages from your history, bookmarks and tabs still appear as you type.";
    }
    return suggestionsNote(std::string(rawValue(preferredSearchEngine(preferences))));
}

void enginePicker(Gtk::Box& box, Preferences& preferences) {
    EngineChoices choices = engineChoices(preferences);
    SettingsForm::picker(box, "Search engine", choices.names, choices.selected,
                         [&preferences, stored = choices.stored](int chosen) {
                             preferences.set(kEngineKey, stored[static_cast<std::size_t>(chosen)]);
                         });
}

using SheetSlot = std::shared_ptr<std::unique_ptr<SearchEngineSheet>>;

// Opens the sheet over the settings window; one sheet at a time, closed with the pane.
void openSheet(Gtk::Widget& from, Preferences& preferences, const SheetSlot& slot, UserSearchEngine engine) {
    *slot = std::make_unique<SearchEngineSheet>(std::move(engine), preferences, [weak = std::weak_ptr(slot)] {
        main_loop::post([weak] {
            if (auto held = weak.lock()) held->reset();
        });
    });
    if (auto* window = dynamic_cast<Gtk::Window*>(from.get_root())) (*slot)->set_transient_for(*window);
    (*slot)->present();
}

void engineRows(Gtk::Box& box, Preferences& preferences, const SheetSlot& slot) {
    using Style = VeskButtonStyle;
    for (const UserSearchEngine& engine : user_search_engines::all(preferences)) {
        auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
        auto* edit = vesk_controls::button({"Edit…"}, {Style::Kind::quiet, Style::Size::small});
        auto* remove = vesk_controls::button({"Remove"}, {Style::Kind::quiet, Style::Size::small});
        accessibility::label(*edit, "Edit " + engine.name);
        accessibility::label(*remove, "Remove " + engine.name);
        edit->signal_clicked().connect(
            [edit, &preferences, slot, engine] { openSheet(*edit, preferences, slot, engine); });
        remove->signal_clicked().connect(
            [&preferences, id = engine.id] { user_search_engines::remove(preferences, id); });
        buttons->append(*edit);
        buttons->append(*remove);
        std::string note = engine.keyword.empty()
                               ? engine.address
                               : "Keyword \u201C" + engine.keyword + "\u201D \u00B7 " + engine.address;
        SettingsForm::row(box, engine.name, note, buttons);
    }
    auto* add = vesk_controls::button({"Add Search Engine…"}, {});
    add->signal_clicked().connect([add, &preferences, slot] { openSheet(*add, preferences, slot, {}); });
    SettingsForm::row(box, "Your search engines",
                      "Search one of them by typing its keyword and your words in the address field.", add);
}

void searchSection(SettingsForm& form, Preferences& preferences) {
    auto& section = form.section("Search");
    // The picker and the list follow the stored engines.
    auto listChanged = std::make_shared<sigc::signal<void()>>();
    auto* picker =
        Gtk::make_managed<LiveBox>([&preferences, listChanged](Gtk::Box& box) { enginePicker(box, preferences); });
    picker->watch(*listChanged);
    section.append(*picker);
    auto& toggle = SettingsForm::toggle(section, "Show search suggestions", chosenSuggestionsNote(preferences),
                                        preferences.get<bool>(kSuggestionsKey, true),
                                        [&preferences](bool on) { preferences.set(kSuggestionsKey, on); });
    auto* rows =
        Gtk::make_managed<LiveBox>([&preferences, slot = std::make_shared<std::unique_ptr<SearchEngineSheet>>()](
                                       Gtk::Box& box) { engineRows(box, preferences, slot); });
    rows->watch(*listChanged);
    auto* rule = Gtk::make_managed<Gtk::Box>();
    rule->add_css_class("vesk-settings-rule");
    section.append(*rule);
    section.append(*rows);
    // The note names the chosen engine.
    auto* texts = toggle.get_parent()->get_first_child();
    auto* note = dynamic_cast<Gtk::Label*>(texts->get_last_child());
    auto connection = std::make_shared<sigc::connection>(
        preferences.changed().connect([note, listChanged, &preferences](const std::string& key) {
            if (key == kEngineKey || key == user_search_engines::kListKey)
                note->set_text(chosenSuggestionsNote(preferences));
            if (key == user_search_engines::kListKey) listChanged->emit();
        }));
    note->signal_destroy().connect([connection] { connection->disconnect(); });
}

void updateRow(Gtk::Box& box, UpdateChecker& updates) {
    using Kind = UpdateChecker::State::Kind;
    const auto& state = updates.state().get();
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    Gtk::Widget* status = nullptr;
    if (state.kind == Kind::failed) {
        status = vesk_controls::errorLine(state.text);
    } else if (auto message = UpdateChecker::message(state)) {
        status = setting_form::text(*message, {"vesk-settings-title"});
    } else {
        std::string version = updates.installed() ? "Vesk " + *updates.installed() : "Development build";
        status = setting_form::text(version, {"vesk-settings-title", "vesk-ink2"});
    }
    status->set_hexpand(true);
    row->append(*status);
    if (state.kind == Kind::checking) row->append(*Gtk::make_managed<Spinner>(13, false, true));
    if (state.kind == Kind::available) {
        auto* download = vesk_controls::button({"Download"}, {});
        download->signal_clicked().connect([&updates, page = state.offer.page] {
            if (updates.openPage) updates.openPage(page);
        });
        row->append(*download);
    }
    auto* check = vesk_controls::button({"Check Now"}, {});
    check->set_sensitive(updates.installed() && state.kind != Kind::checking);
    check->signal_clicked().connect([&updates] { updates.checkNow(); });
    row->append(*check);
    row->set_hexpand(true);
    box.append(*row);
}

}  // namespace

std::string defaultBrowserStatus(const DefaultBrowser::Status& status) {
    using Kind = DefaultBrowser::Status::Kind;
    if (status.kind == Kind::vesk) return "Vesk is your default browser.";
    if (status.kind == Kind::none) return "No default browser is set.";
    return status.name + " is your default browser.";
}

std::string suggestionsNote(const std::string& raw) {
    auto engine = searchEngineNamed(raw).value_or(SearchEngine::google);
    std::string name = engineName(engine);
    if (suggestionEndpoint(engine)) return "Searches from " + name + " appear under the address field as you type.";
    return name + " offers no suggestions. Pages from your history, bookmarks and tabs still appear as you type.";
}

Gtk::Widget* general(General models) {
    auto* form = Gtk::make_managed<SettingsForm>();
    auto& browser = models.defaultBrowser;
    browser.refresh();
    form->signal_map().connect([&browser] { browser.refresh(); });

    auto* header = setting_form::text("Default browser", {"vesk-settings-header"});
    form->content().append(*header);
    auto* live = Gtk::make_managed<LiveBox>([&browser](Gtk::Box& box) { defaultBrowserSection(box, browser); });
    live->add_css_class("vesk-settings-group");
    live->watch(browser.status().changed());
    live->watch(browser.isRequesting().changed());
    live->watch(browser.failure().changed());
    form->content().append(*live);

    searchSection(*form, models.preferences);
    proxy_section::add(*form, models.preferences);
    if (models.downloads) {
        if (Gtk::Widget* sections = models.downloads()) form->content().append(*sections);
    }
    if (models.profiles) profiles_section::add(*form, *models.profiles);
    if (auto* updates = models.updates) {
        auto& section = form->section("Updates");
        SettingsForm::toggle(section, "Check for updates once a day",
                             "When a new version of Vesk is out, a note with Download appears.",
                             updates->checksAutomatically().get(), [updates](bool on) { updates->checksAutomatically().set(on); });
        auto* row = Gtk::make_managed<LiveBox>([updates](Gtk::Box& box) { updateRow(box, *updates); });
        row->watch(updates->state().changed());
        SettingsForm::add(section, *row);
    }
    return form;
}

}  // namespace vesk::settings_panes
