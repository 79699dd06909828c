// Page memory bound to its views: the kept passages' and "Since you were here" chip sections,
// their pages, colours and notices.

#include <cmath>

#include "app/shell/app_delegate.h"
#include "core/addressbar/address_chip_facts.h"
#include "ui/addressbar/address_chip.h"
#include "ui/card/kept_section.h"
#include "ui/card/since_section.h"
#include "ui/design/text_scale.h"
#include "ui/design/vesk_color.h"
#include "web/tab/web_tab.h"

namespace vesk {

void VeskAppDelegate::bindPageMemory() {
    auto alive = life_.watch();
    KeptPassagesModel& kept = workspace_.kept();
    kept.pageOf = [](BrowserTab& tab) -> std::shared_ptr<MemoryPage> {
        auto page = web::WebTab::of(tab);
        return page ? page->memoryPage() : nullptr;
    };
    kept.ink = [](bool dark) { return vesk_color::value(VeskColor::Token::ink, VeskAppearance{.dark = dark}); };
    kept.notify = alive.guard([this](const std::string& text) {
        frontToasts().show(text, ToastCenter::Kind::info, ToastCenter::Icon::symbol("bookmark"));
    });
    kept.notifyUndo = alive.guard([this](const std::string& text, std::function<void()> undo) {
        frontToasts().show(text, ToastCenter::Kind::undo, ToastCenter::Icon::symbol("bookmark"), "Undo", undo, undo);
    });
    SinceVisitModel& since = workspace_.since();
    since.pageOf = kept.pageOf;
    // Measured as the chip draws its label: 11.5 pt medium with tabular digits.
    since.labelFits = [](const std::string& label) {
        return std::ceil(vesk_text_scale::width(label, 11.5, Pango::Weight::MEDIUM)) <= AddressChipLabel::kSymbolLabelLimit;
    };
    memoryMenu_.hasNewParts.set(since.activeHasNewParts.get());
    observations_ += since.activeHasNewParts.observe(
        alive.guard([this] { memoryMenu_.hasNewParts.set(workspace_.since().activeHasNewParts.get()); }));
    since.freshColour = [](bool dark) { return vesk_color::value(VeskColor::Token::focus, VeskAppearance{.dark = dark}); };
    since.reduceMotion = [] {
        gboolean animations = TRUE;
        if (GtkSettings* settings = gtk_settings_get_default()) g_object_get(settings, "gtk-enable-animations", &animations, nullptr);
        return !animations;
    };
    since.notifyUndo = alive.guard([this](const std::string& text, std::function<void()> undo) {
        frontToasts().show(text, ToastCenter::Kind::undo, ToastCenter::Icon::symbol("clock.arrow.circlepath"), "Undo", undo, undo);
    });
    AddressChip::setSection(AddressChipFact::Kind::keptPassages,
                            [this, alive](const AddressChipFact&, const TabPointer& tab, std::function<void()> close) -> Gtk::Widget* {
                                if (alive.isOver() || !tab) return nullptr;
                                return Gtk::make_managed<KeptSection>(workspace_.kept(), tab, std::move(close));
                            });
    AddressChip::setSection(AddressChipFact::Kind::sinceVisit,
                            [this, alive](const AddressChipFact&, const TabPointer& tab, std::function<void()> close) -> Gtk::Widget* {
                                if (alive.isOver() || !tab) return nullptr;
                                // The settings window opens on its agents pane.
                                auto settings = [this] {
                                    workspace_.preferences().set<std::string>("VeskSettingsPane", "agents");
                                    if (options_.application) options_.application->activate_action("settings");
                                };
                                return Gtk::make_managed<SinceSection>(workspace_.since(), tab, std::move(close), settings);
                            });
}

}  // namespace vesk
