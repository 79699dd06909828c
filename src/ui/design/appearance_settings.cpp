#include "ui/design/appearance_settings.h"

#include <giomm/settingsschemasource.h>
#include <glib.h>
#include <gtkmm/settings.h>

#include "core/text/unicode.h"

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

bool AppearanceSettings::isDarkTheme(std::string_view theme) {
    std::string lower = unicode::lowercasedASCII(theme);
    return lower.ends_with(":dark") || lower.ends_with("-dark");
}

AppearanceSettings& AppearanceSettings::shared() {
    static AppearanceSettings settings;
    return settings;
}

AppearanceSettings::AppearanceSettings()
    : interface_(optionalSettings("org.gnome.desktop.interface", "color-scheme")),
      accessibility_(optionalSettings("org.gnome.desktop.a11y.interface", "high-contrast")) {
    auto emit = [this] {
        desktop_.reset();
        applyToToolkit();
        changed_.emit();
    };
    if (auto gtk = Gtk::Settings::get_default()) {
        ownPreferDark_ = gtk->property_gtk_application_prefer_dark_theme().get_value();
        connections_ += gtk->property_gtk_application_prefer_dark_theme().signal_changed().connect([this, emit] {
            bool value = Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme().get_value();
            if (applied_ && *applied_ == value) return;  // our own write
            ownPreferDark_ = value;
            emit();
        });
        connections_ += gtk->property_gtk_enable_animations().signal_changed().connect(emit);
        connections_ += gtk->property_gtk_theme_name().signal_changed().connect(emit);
    }
    if (interface_) connections_ += interface_->signal_changed().connect([emit](const Glib::ustring&) { emit(); });
    if (accessibility_) {
        connections_ += accessibility_->signal_changed().connect([emit](const Glib::ustring&) { emit(); });
    }
    connections_ += portal_.changed().connect(emit);
    applyToToolkit();
}

// GTK's own widgets (menu bar, menus, window frame and controls) take the dark variant with us.
void AppearanceSettings::applyToToolkit() {
    auto gtk = Gtk::Settings::get_default();
    if (!gtk) return;
    bool dark = inputs().dark;
    if (applied_ == dark && gtk->property_gtk_application_prefer_dark_theme().get_value() == dark) return;
    applied_ = dark;
    // Writing the value it already has still makes GTK load its theme again.
    if (gtk->property_gtk_application_prefer_dark_theme().get_value() == dark) return;
    gtk->property_gtk_application_prefer_dark_theme() = dark;
}

AppearanceInputs AppearanceSettings::fromDesktop() const {
    AppearanceInputs inputs;
    const char* forced = g_getenv("GTK_THEME");
    inputs.dark = ownPreferDark_ || (forced && isDarkTheme(forced));
    if (auto gtk = Gtk::Settings::get_default()) {
        inputs.dark = inputs.dark || isDarkTheme(gtk->property_gtk_theme_name().get_value().raw());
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
    applyToToolkit();
    changed_.emit();
}

}  // namespace vesk
