#pragma once
// The icon of an importable browser: its installed application's icon, else "globe".

#include <string>
#include <vector>

#include <giomm/icon.h>
#include <gtkmm/image.h>

#include "core/import/import_discovery.h"

namespace vesk {

class BrowserAppIcon : public Gtk::Image {
public:
    // Looks the application up once; `pixelSize` is the icon's width and height.
    explicit BrowserAppIcon(ImportBrowser browser, int pixelSize = 22);

    // The desktop ids the browser installs under, most common first.
    static const std::vector<std::string>& desktopIds(ImportBrowser browser);
    // The icon of the first installed desktop id; none when the browser is not installed.
    static Glib::RefPtr<Gio::Icon> icon(ImportBrowser browser);
    // Whether the image shows the fallback symbol.
    bool isFallback() const { return fallback_; }

private:
    bool fallback_ = false;
};

}  // namespace vesk
