/*
 * Picks an image for a browser by trying its known desktop ids in order and taking the icon of the
 * first installed entry that has one. When none does, the constructor shows a themed symbol in a
 * dimmer ink instead. Either way the widget asks for the same square and is hidden from assistive
 * technology.
 */
#include "ui/import/browser_app_icon.h"

#include <giomm/desktopappinfo.h>

#include "ui/design/accessibility.h"
#include "ui/design/symbols.h"
#include "ui/design/text_scale.h"

namespace vesk {

const std::vector<std::string>& BrowserAppIcon::desktopIds(ImportBrowser browser) {
    // The lists are static because callers get a reference, which has to outlive the call.
    static const std::vector<std::string> chrome{"google-chrome.desktop", "com.google.Chrome.desktop"};
    static const std::vector<std::string> beta{"google-chrome-beta.desktop"};
    static const std::vector<std::string> dev{"google-chrome-unstable.desktop"};
    static const std::vector<std::string> chromium{"chromium.desktop", "chromium-browser.desktop",
                                                   "org.chromium.Chromium.desktop"};
    static const std::vector<std::string> brave{"brave-browser.desktop", "com.brave.Browser.desktop"};
    static const std::vector<std::string> edge{"microsoft-edge.desktop", "com.microsoft.Edge.desktop"};
    static const std::vector<std::string> vivaldi{"vivaldi-stable.desktop", "vivaldi.desktop"};
    static const std::vector<std::string> firefox{"firefox.desktop", "firefox-esr.desktop",
                                                  "org.mozilla.firefox.desktop"};
    switch (browser) {
        case ImportBrowser::chrome: return chrome;
        case ImportBrowser::chromeBeta: return beta;
        case ImportBrowser::chromeDev: return dev;
        case ImportBrowser::chromium: return chromium;
        case ImportBrowser::brave: return brave;
        case ImportBrowser::edge: return edge;
        case ImportBrowser::vivaldi: return vivaldi;
        case ImportBrowser::firefox: return firefox;
    }
    // Reached only by a value outside the cases above; it keeps the function returning a valid
    // reference.
    return firefox;
}

Glib::RefPtr<Gio::Icon> BrowserAppIcon::icon(ImportBrowser browser) {
    for (const auto& id : desktopIds(browser)) {
        auto info = Gio::DesktopAppInfo::create(id);
        // A null entry means this id is not installed; an installed entry without an icon also
        // falls through to the next id.
        if (!info) continue;
        if (auto icon = info->get_icon()) return icon;
    }
    return {};
}

BrowserAppIcon::BrowserAppIcon(ImportBrowser browser, int pixelSize) {
    if (auto found = icon(browser)) {
        set(found);
    } else {
        fallback_ = true;
        set_from_icon_name(symbols::iconName("globe"));
        add_css_class("vesk-ink3");
    }
    // The symbol follows the text scale, rounded to the nearest pixel (18.6 + 0.5 is cut to 19),
    // while the requested size below stays `pixelSize`.
    set_pixel_size(fallback_ ? static_cast<int>(vesk_text_scale::pt(15) + 0.5) : pixelSize);
    set_size_request(pixelSize, pixelSize);
    accessibility::hide(*this);
}

}  // namespace vesk
