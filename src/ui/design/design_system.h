#pragma once
// The one style provider of the application: the token table written as `@define-color vesk_<token>`
// and the scaled type rules, followed by the static stylesheet. Regenerated when dark, contrast,
// "VeskWall" or "VeskTextScale" change. Main thread only.

#include <array>
#include <functional>
#include <string>

#include <gtkmm/cssprovider.h>
#include <sigc++/signal.h>

#include "ui/design/appearance_settings.h"
#include "ui/design/text_scale.h"
#include "ui/design/vesk_color.h"

namespace vesk {

class Preferences;

// The features' stylesheets, in the order their providers stand over the design system's: where two
// set the same property of a widget with the same specificity, the later one wins, whatever order
// the views were made in.
enum class FeatureStyles {
    wall,
    tray,
    band,
    rail,
    card,
    addressBar,
    startPage,
    todayCard,
    composer,
    threads,
    transcript,
    markdown,
    diff,
    changes,
    pointing,
    projects,
    litStatus,
    projectMap,
    routeLine,
    history,
    bookmarksBar,
    bookmarksWindow,
    bookmarkEditor,
    devServers,
    comparison,
    autofill,
    settingsWindow,
    settingForm,
    formRows,
    passwordsPane,
    importLines,
    onboarding,
    toasts,
    count
};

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

    // Fills a feature's place in the table with its rules, built again whenever the design system
    // regenerates. Only the first call for a feature counts; without a display it does nothing.
    static void install(FeatureStyles feature, std::function<std::string()> rules);

    // The CSS the provider holds for an appearance at the current text scale.
    static std::string stylesheet(const VeskAppearance& appearance);
    // Only the generated part: colours, elevation shadows and scaled type.
    static std::string generated(const VeskAppearance& appearance);

private:
    DesignSystem(AppearanceSettings& settings, Preferences& preferences);
    void regenerate();
    void fill(FeatureStyles feature, std::function<std::string()> rules);

    struct Sheet {
        Glib::RefPtr<Gtk::CssProvider> provider;
        std::function<std::string()> rules;
    };

    AppearanceSettings& settings_;
    Preferences& preferences_;
    Glib::RefPtr<Gtk::CssProvider> provider_;
    std::string loaded_;
    std::array<Sheet, static_cast<std::size_t>(FeatureStyles::count)> sheets_;
    sigc::signal<void()> changed_;
};

}  // namespace vesk
