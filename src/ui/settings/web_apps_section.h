#pragma once
// The Web apps section of Settings › General: the installed apps with their origins, each with
// Remove, which takes its desktop entry and its site data away.

#include <gtkmm/box.h>

#include "core/webapps/web_apps.h"

namespace vesk {

class WebAppsSection : public Gtk::Box {
public:
    explicit WebAppsSection(WebApps apps);
    void remove(const std::string& id);

private:
    void rebuild();

    WebApps apps_;
    Gtk::Box rows_{Gtk::Orientation::VERTICAL, 0};
    Gtk::Box problemSlot_{Gtk::Orientation::VERTICAL, 0};
};

}  // namespace vesk
