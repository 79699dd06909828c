#pragma once

#include <optional>
#include <string>

#include <giomm/menumodel.h>
#include <glibmm/refptr.h>
#include <gtkmm/button.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/widget.h>

#include "core/base/geometry.h"
#include "core/base/lifetime.h"
#include "core/projectmap/project_map_model.h"
#include "ui/design/context_menu.h"

namespace vesk {

struct MapActions;
class ProjectMapView;

// Input on the map's document: one drag gesture that moves a node or pans the map, Escape during a
// drag, the pointer reported to the host, the menus of the map, its nodes and its areas' names, and
// the click and double click on them. What it reads of the document goes through its Host.
class MapContentInput {
public:
    class Host {
    public:
        // A point of the content widget in document coordinates.
        virtual Point toDocument(double x, double y) const = 0;

    protected:
        ~Host() = default;
    };

    MapContentInput(Gtk::Widget& content, Host& host, ProjectMapView& view, ProjectMapModel& model,
                    const MapActions& actions);

    // Stops what it handed out and lets go of Escape; the controllers stay on the content, idle.
    void release();

    // A click opens the project unless it ended a drag; its menu opens as any context menu.
    void watchNode(Gtk::Button& button, const std::string& id);
    // A double click renames the area; its menu opens as any context menu.
    void watchName(Gtk::Widget& label, const std::string& areaID);
    // The menu of a project or an area at the middle of its node or name.
    void popUp(Gtk::Widget& anchor, const Glib::RefPtr<Gio::MenuModel>& menu);
    Glib::RefPtr<Gio::MenuModel> projectMenu(const std::string& id) const;
    Glib::RefPtr<Gio::MenuModel> areaMenu(const std::string& id) const;

private:
    // One drag gesture: over a node it moves the node, elsewhere it pans the map.
    void installDrag();
    // A right click on the map's own ground asks for the map's menu.
    void installMapMenu();
    void installPointer();
    // Escape while dragging cancels the drag; the key never reaches the focused widget.
    void installEscape();
    void removeEscape();
    // Tells the view while one of the map's menus is open.
    context_menu::Decorate menuWatch();

    Gtk::Widget& content_;
    Host& host_;
    ProjectMapView& view_;
    ProjectMapModel& model_;
    const MapActions& actions_;
    std::optional<std::string> grabbed_;
    Point start_, panFrom_;
    bool dragging_ = false;
    Glib::RefPtr<Gtk::EventControllerKey> escape_;
    Gtk::Widget* escapeRoot_ = nullptr;
    Lifetime life_;
};

}  // namespace vesk
