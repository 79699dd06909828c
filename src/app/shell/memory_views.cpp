#include "app/shell/memory_views.h"

#include <cmath>

#include <gtkmm/application.h>

#include "app/shell/front_window.h"
#include "core/addressbar/address_chip_facts.h"
#include "core/files/preferences.h"
#include "core/memory/kept_passages_model.h"
#include "core/memory/since_visit_model.h"
#include "core/menusscreen/menu_states.h"
#include "core/toasts/toast_center.h"
#include "ui/addressbar/address_chip.h"
#include "ui/card/kept_section.h"
#include "ui/card/since_section.h"
#include "ui/design/text_scale.h"
#include "ui/design/vesk_color.h"
#include "web/tab/web_tab.h"

namespace vesk::memory_views {

void bind(Services services, const Lifetime& life, Subscriptions& observations) {
    auto alive = life.watch();
    KeptPassagesModel& kept = services.kept;
    kept.pageOf = [](BrowserTab& tab) -> std::shared_ptr<MemoryPage> {
        auto page = web::WebTab::of(tab);
        return page ? page->memoryPage() : nullptr;
    };
    kept.ink = [](bool dark) { return vesk_color::value(VeskColor::Token::ink, VeskAppearance{.dark = dark}); };
    kept.notify = alive.guard([services](const std::string& text) {
        services.front.frontToasts().show(text, ToastCenter::Kind::info, ToastCenter::Icon::symbol("bookmark"));
    });
    kept.notifyUndo = alive.guard([services](const std::string& text, std::function<void()> undo) {
        services.front.frontToasts().show(text, ToastCenter::Kind::undo, ToastCenter::Icon::symbol("bookmark"), "Undo",
                                          undo, undo);
    });
    SinceVisitModel& since = services.since;
    since.pageOf = kept.pageOf;
    // Measured as the chip draws its label: 11.5 pt medium with tabular digits.
    since.labelFits = [](const std::string& label) {
        return std::ceil(vesk_text_scale::width(label, 11.5, Pango::Weight::MEDIUM)) <= AddressChipLabel::kSymbolLabelLimit;
    };
    services.menu.hasNewParts.set(since.activeHasNewParts.get());
    observations += since.activeHasNewParts.observe(
        alive.guard([services] { services.menu.hasNewParts.set(services.since.activeHasNewParts.get()); }));
    since.freshColour = [](bool dark) { return vesk_color::value(VeskColor::Token::focus, VeskAppearance{.dark = dark}); };
    since.reduceMotion = [] {
        gboolean animations = TRUE;
        if (GtkSettings* settings = gtk_settings_get_default()) g_object_get(settings, "gtk-enable-animations", &animations, nullptr);
        return !animations;
    };
    since.notifyUndo = alive.guard([services](const std::string& text, std::function<void()> undo) {
        services.front.frontToasts().show(text, ToastCenter::Kind::undo,
                                          ToastCenter::Icon::symbol("clock.arrow.circlepath"), "Undo", undo, undo);
    });
    AddressChip::setSection(
        AddressChipFact::Kind::keptPassages,
        [services, alive](const AddressChipFact&, const TabPointer& tab, std::function<void()> close) -> Gtk::Widget* {
            if (alive.isOver() || !tab) return nullptr;
            return Gtk::make_managed<KeptSection>(services.kept, tab, std::move(close));
        });
    AddressChip::setSection(
        AddressChipFact::Kind::sinceVisit,
        [services, alive](const AddressChipFact&, const TabPointer& tab, std::function<void()> close) -> Gtk::Widget* {
            if (alive.isOver() || !tab) return nullptr;
            // The settings window opens on its agents pane.
            auto settings = [services] {
                services.preferences.set<std::string>("VeskSettingsPane", "agents");
                if (services.application) services.application->activate_action("settings");
            };
            return Gtk::make_managed<SinceSection>(services.since, tab, std::move(close), settings);
        });
}

}  // namespace vesk::memory_views
