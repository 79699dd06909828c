#pragma once
// Page zoom kept in the preferences: the default level for every page and the level the user
// chose for each host, which outlives the tab, its sleep and the browser.

#include <optional>
#include <string>

namespace vesk {

class Preferences;

namespace page_zoom {

// The zoom steps, smallest first; the first and last are also the bounds of any zoom.
inline constexpr double kSteps[] = {0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};

double clamped(double level);
// The next step above (direction 1 or more) or below `current`; none past the end of the table.
std::optional<double> step(double current, int direction);
// "125 %" for 1.25.
std::string percent(double level);

}  // namespace page_zoom

class SiteZoom {
public:
    static constexpr const char* kDefaultKey = "VeskDefaultZoom";
    static constexpr const char* kSitesKey = "VeskSiteZoom";

    // A zoom that does not keep what the user chooses (private windows) only reads.
    SiteZoom(Preferences& preferences, bool keepsChoices);

    double defaultLevel() const;
    void setDefaultLevel(double level);
    // The level of the address's host, else the default.
    double levelFor(const std::string& url) const;
    // Keeps the level for the address's host; the default level forgets the host.
    void remember(const std::string& url, double level);
    void forget(const std::string& url);

private:
    Preferences& preferences_;
    bool keepsChoices_;
};

}  // namespace vesk
