/*
 * Builds two panes of the settings window as forms: one for what the history records, one listing
 * the keyboard shortcuts. Each switch takes its starting state from a model and writes back to it,
 * and the two history switches also follow changes made elsewhere. The kept-passage switch, the
 * dismissed sites and the retention sections appear only when the caller supplies what they need.
 * Handlers hold the models by reference or pointer, so the models have to outlive the form.
 */
#include "core/history/history_model.h"
#include "core/memory/kept_passages_model.h"
#include "core/memory/since_visit_model.h"
#include "core/settingsscreen/shortcut_rows.h"
#include "ui/design/controls.h"
#include "ui/settings/form_rows.h"
#include "ui/settings/setting_form.h"
#include "ui/settings/settings_panes.h"

namespace vesk::settings_panes {
namespace {

void dismissedSites(Gtk::Box& box, SinceVisitModel& since) {
    const auto& sites = since.dismissedSites.get();
    // With no dismissed site the box stays empty, so neither the header nor the footer shows.
    if (sites.empty()) return;
    box.append(*setting_form::text("Sites without what\u2019s new", {"vesk-settings-header"}));
    auto* group = form_rows::rowGroup();
    for (const auto& site : sites) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
        auto* name = setting_form::text(site, {"vesk-settings-title"});
        name->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
        name->set_hexpand(true);
        row->append(*name);
        auto* again = vesk_controls::button({"Show again"}, {});
        again->signal_clicked().connect([&since, site] { since.undismiss(site); });
        row->append(*again);
        SettingsForm::add(*group, *row);
    }
    box.append(*group);
    auto* footer = settingNote("Coming back to these sites shows no \u201Cnew since\u201D chip.");
    footer->add_css_class("vesk-settings-footer");
    box.append(*footer);
}

}  // namespace

Gtk::Widget* history(History models) {
    auto* form = Gtk::make_managed<SettingsForm>();
    auto& history = models.history;
    auto& first = form->section();
    auto& save = SettingsForm::toggle(first, "Save history", "Your days, their stretches and remembered-page search in History.",
                                      history.captureHistory.get(), [&history](bool on) { history.setCaptureHistory(on); });
    // The switch says skip while the model says capture, so the value is negated both ways:
    // captureAgentVisits false shows as on, and turning the switch on sets it to false.
    auto& skip = SettingsForm::toggle(first, "Skip pages agents open", "Pages agents open in background tabs stay out of your days.",
                                      !history.captureAgentVisits.get(),
                                      [&history](bool on) { history.setCaptureAgentVisits(!on); });
    // Skipping agents' pages means nothing while no history is saved, so this switch is usable
    // only when saving is on; the follower below keeps that true after later changes.
    skip.set_sensitive(history.captureHistory.get());
    setting_form::follow(save, history.captureHistory.changed(), [&save, &skip, &history] {
        save.set_active(history.captureHistory.get());
        skip.set_sensitive(history.captureHistory.get());
    });
    setting_form::follow(skip, history.captureAgentVisits.changed(),
                         [&skip, &history] { skip.set_active(!history.captureAgentVisits.get()); });
    if (auto* kept = models.kept) {
        SettingsForm::toggle(first, "Bring back a kept passage on the start page",
                             "A passage you kept comes back a day, a week, a month and three months later.",
                             kept->resurfaceEnabled(), [kept](bool on) { kept->setResurfaceEnabled(on); });
    }
    if (auto* since = models.since) {
        // The list is drawn by a function and watches dismissedSites, so a site shown again leaves
        // the list without the whole pane being rebuilt.
        auto* sites = Gtk::make_managed<LiveBox>([since](Gtk::Box& box) { dismissedSites(box, *since); },
                                                 Gtk::Orientation::VERTICAL, 6);
        sites->watch(since->dismissedSites.changed());
        form->content().append(*sites);
    }
    // Two absences are allowed here: no function at all, and a function that returns null.
    if (models.retention) {
        if (Gtk::Widget* sections = models.retention()) form->content().append(*sections);
    }
    return form;
}

Gtk::Widget* shortcuts() {
    auto* form = Gtk::make_managed<SettingsForm>();
    auto& section = form->section("", shortcut_rows::kFooter);
    for (const auto& [action, keys] : shortcut_rows::rows()) {
        auto* hint = vesk_controls::keyhint(keys, 12);
        SettingsForm::row(section, action, "", hint);
    }
    return form;
}

}  // namespace vesk::settings_panes
