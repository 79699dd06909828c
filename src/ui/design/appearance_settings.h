#pragma once
// What the desktop asks of our look: dark, increased contrast, reduced transparency and reduced
// motion. Read from GTK's settings, a dark GTK_THEME and the desktop portal, else GNOME's keys;
// tests replace them through `setOverride`. GTK's own widgets are told to follow the dark look.

#include <optional>
#include <string_view>
#include <vector>

#include <giomm/settings.h>
#include <glibmm/propertyproxy.h>
#include <sigc++/signal.h>

#include "core/base/lifetime.h"
#include "ui/design/portal_appearance.h"

namespace vesk {

struct AppearanceInputs {
    bool dark = false;
    bool highContrast = false;
    bool reduceTransparency = false;
    bool reduceMotion = false;

    bool operator==(const AppearanceInputs&) const = default;
};

class AppearanceSettings {
public:
    static AppearanceSettings& shared();

    AppearanceInputs inputs() const;
    // Fixes the inputs regardless of the desktop; nullopt returns to the desktop's.
    void setOverride(std::optional<AppearanceInputs> inputs);

    // Emitted when the inputs may have changed.
    sigc::signal<void()>& changed() { return changed_; }

    // A theme named dark: "Adwaita:dark" (GTK_THEME's variant) or "Adwaita-dark".
    static bool isDarkTheme(std::string_view theme);

private:
    AppearanceSettings();
    AppearanceInputs fromDesktop() const;
    void applyToToolkit();

    std::optional<AppearanceInputs> override_;
    // The desktop's answer, read once per change: views ask on every layout pass.
    mutable std::optional<AppearanceInputs> desktop_;
    // GTK's prefer-dark setting as the desktop or user left it, and the value we last wrote.
    bool ownPreferDark_ = false;
    std::optional<bool> applied_;
    PortalAppearance portal_;
    Glib::RefPtr<Gio::Settings> interface_;
    Glib::RefPtr<Gio::Settings> accessibility_;
    Subscriptions connections_;
    sigc::signal<void()> changed_;
};

}  // namespace vesk
