#include "ui/design/appearance_settings.h"

#include <giomm/settingsschemasource.h>
#include <gtkmm/settings.h>

namespace vesk {
namespace {

// A GNOME settings schema when installed; absent ones (a bare desktop) are skipped.
Glib::RefPtr<Gio::Settings> optionalSettings(const char* schema, const char* key) {
    auto source = Gio::SettingsSchemaSource::get_default();
    if (!source) return {};
    auto found = source->lookup(schema, true);
    if (!found || !found->has_key(key)) return {};
    return Gio::Settings::create(schema);
}

}  // namespace

AppearanceSettings& AppearanceSettings::shared() {
    static AppearanceSettings settings;
    return settings;
}

AppearanceSettings::AppearanceSettings()
    : interface_(optionalSettings("org.gnome.desktop.interface", "color-scheme")),
      accessibility_(optionalSettings("org.gnome.desktop.a11y.interface", "high-contrast")) {
    auto emit = [this] {
        desktop_.reset();
        changed_.emit();
    };
    if (auto gtk = Gtk::Settings::get_default()) {
        connections_.push_back(gtk->property_gtk_application_prefer_dark_theme().signal_changed().connect(emit));
        connections_.push_back(gtk->property_gtk_enable_animations().signal_changed().connect(emit));
        connections_.push_back(gtk->property_gtk_theme_name().signal_changed().connect(emit));
    }
    if (interface_) connections_.push_back(interface_->signal_changed().connect([emit](const Glib::ustring&) { emit(); }));
    if (accessibility_) {
        connections_.push_back(accessibility_->signal_changed().connect([emit](const Glib::ustring&) { emit(); }));
    }
    connections_.push_back(portal_.changed().connect(emit));
}

AppearanceInputs AppearanceSettings::fromDesktop() const {
    AppearanceInputs inputs;
    if (auto gtk = Gtk::Settings::get_default()) {
        inputs.dark = gtk->property_gtk_application_prefer_dark_theme().get_value();
        inputs.reduceMotion = !gtk->property_gtk_enable_animations().get_value();
        inputs.highContrast = gtk->property_gtk_theme_name().get_value().find("HighContrast") != Glib::ustring::npos;
    }
    // The portal speaks for the desktop when it answers; GNOME's keys stand in otherwise.
    if (auto scheme = portal_.scheme()) {
        inputs.dark = inputs.dark || *scheme == PortalAppearance::Scheme::preferDark;
    } else if (interface_) {
        inputs.dark = inputs.dark || interface_->get_string("color-scheme") == "prefer-dark";
    }
    if (auto contrast = portal_.highContrast()) {
        inputs.highContrast = inputs.highContrast || *contrast;
    } else if (accessibility_) {
        inputs.highContrast = inputs.highContrast || accessibility_->get_boolean("high-contrast");
    }
    return inputs;
}

AppearanceInputs AppearanceSettings::inputs() const {
    if (override_) return *override_;
    if (!desktop_) desktop_ = fromDesktop();
    return *desktop_;
}

void AppearanceSettings::setOverride(std::optional<AppearanceInputs> inputs) {
    override_ = inputs;
    changed_.emit();
}

}  // namespace vesk
