#include "ui/settings/web_apps_section.h"

#include "core/base/main_loop.h"
#include "ui/design/children.h"
#include "ui/design/controls.h"
#include "ui/settings/form_rows.h"
#include "ui/settings/setting_form.h"

namespace vesk {

WebAppsSection::WebAppsSection(WebApps apps) : Gtk::Box(Gtk::Orientation::VERTICAL, 6), apps_(std::move(apps)) {
    form_rows::installStyles();
    set_name("web-apps-section");
    append(*form_rows::header("Web apps"));
    auto* list = form_rows::rowGroup();
    list->append(rows_);
    list->append(problemSlot_);
    append(*list);
    auto* note = settingNote(
        "File › Install as App… makes the page’s site an app of its own, with its own cookies and "
        "site data; other sites open here.");
    note->add_css_class("vesk-settings-footer");
    append(*note);
    rebuild();
    // Read again each time it is shown: an app may have been installed meanwhile.
    signal_map().connect([this] { rebuild(); });
}

void WebAppsSection::rebuild() {
    form_rows::clear(rows_);
    auto installed = apps_.all();
    if (installed.empty()) {
        auto* line = form_rows::text("Sites you install as apps appear here.", "vesk-settings-ink3");
        SettingsForm::add(rows_, *line);
    }
    for (const auto& app : installed) {
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
        column->set_hexpand(true);
        auto* name = form_rows::text(app.name);
        name->set_ellipsize(Pango::EllipsizeMode::END);
        column->append(*name);
        auto* origin = form_rows::text(app.origin, "vesk-settings-ink3");
        origin->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
        column->append(*origin);
        line->append(*column);
        auto* remove =
            vesk_controls::button({"Remove"}, {VeskButtonStyle::Kind::secondary, VeskButtonStyle::Size::small});
        remove->set_valign(Gtk::Align::CENTER);
        // The row goes with the click: remove once it has returned.
        remove->signal_clicked().connect([this, id = app.id] {
            main_loop::post(children::lifetimeOf(*this).guard([this, id] { this->remove(id); }));
        });
        line->append(*remove);
        SettingsForm::add(rows_, *line);
    }
}

void WebAppsSection::remove(const std::string& id) {
    auto removed = apps_.remove(id);
    rebuild();
    form_rows::showProblem(problemSlot_, removed.ok() ? std::nullopt : std::optional(removed.error));
}

}  // namespace vesk
