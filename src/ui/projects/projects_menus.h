#pragma once
// The Projects surface's menus (a project's, an area's, the map's) and the "projects." actions they name.

#include <optional>
#include <string>

#include <giomm/menumodel.h>

#include "ui/projects/projects_services.h"

namespace vesk {

class ProjectsMenus {
public:
    explicit ProjectsMenus(ProjectsServices services) : services_(services) {}

    // Puts the "projects." actions on `widget`, for the menus of what it holds.
    void install(Gtk::Widget& widget);

    Glib::RefPtr<Gio::MenuModel> projectMenu(const std::string& id) const;
    Glib::RefPtr<Gio::MenuModel> areaMenu(const std::string& id) const;
    Glib::RefPtr<Gio::MenuModel> mapMenu() const;
    // The pop-up's choices: every area but the project's own, then a new one.
    Glib::RefPtr<Gio::MenuModel> moveMenu(const std::string& id) const;

    void move(const std::string& id, const std::string& areaID);
    // A new area, with the project `moving` in it if one is given, its name open for editing.
    void newArea(const std::optional<std::string>& moving);

private:
    ProjectsServices services_;
};

}  // namespace vesk
