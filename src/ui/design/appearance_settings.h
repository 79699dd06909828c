#pragma once
// What the desktop asks of our look: dark, increased contrast, reduced transparency and reduced
// motion. Read from GTK's settings and the desktop portal, else GNOME's keys; tests replace them
// through `setOverride`.

#include <optional>
#include <vector>

#include <giomm/settings.h>
#include <glibmm/propertyproxy.h>
#include <sigc++/signal.h>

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

private:
    AppearanceSettings();
    AppearanceInputs fromDesktop() const;

    std::optional<AppearanceInputs> override_;
    // The desktop's answer, read once per change: views ask on every layout pass.
    mutable std::optional<AppearanceInputs> desktop_;
    PortalAppearance portal_;
    Glib::RefPtr<Gio::Settings> interface_;
    Glib::RefPtr<Gio::Settings> accessibility_;
    std::vector<sigc::connection> connections_;
    sigc::signal<void()> changed_;
};

}  // namespace vesk
