#pragma once
// The one style provider of the application: the token table written as `@define-color vesk_<token>`
// and the scaled type rules, followed by the static stylesheet. Regenerated when dark, contrast,
// "VeskWall" or "VeskTextScale" change. Main thread only.

#include <functional>
#include <string>

#include <gtkmm/cssprovider.h>
#include <sigc++/signal.h>

#include "ui/design/appearance_settings.h"
#include "ui/design/text_scale.h"
#include "ui/design/vesk_color.h"

namespace vesk {

class Preferences;

class DesignSystem {
public:
    static constexpr const char* kWallKey = "VeskWall";
    static constexpr const char* kTextScaleKey = "VeskTextScale";

    // Installs the provider on the default display the first time; later calls return it.
    static DesignSystem& shared();

    // The appearance in force: the desktop's inputs and the stored wall.
    VeskAppearance appearance() const;
    bool reduceMotion() const { return settings_.inputs().reduceMotion; }
    VeskWall wall() const;

    // Emitted after the stylesheet was regenerated.
    sigc::signal<void()>& changed() { return changed_; }

    // A feature's own rules over the design system's, built again whenever it regenerates.
    void addStyles(std::function<std::string()> rules);

    // The CSS the provider holds for an appearance at the current text scale.
    static std::string stylesheet(const VeskAppearance& appearance);
    // Only the generated part: colours, elevation shadows and scaled type.
    static std::string generated(const VeskAppearance& appearance);

private:
    DesignSystem(AppearanceSettings& settings, Preferences& preferences);
    void regenerate();

    AppearanceSettings& settings_;
    Preferences& preferences_;
    Glib::RefPtr<Gtk::CssProvider> provider_;
    std::string loaded_;
    sigc::signal<void()> changed_;
};

}  // namespace vesk
