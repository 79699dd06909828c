#pragma once

#include <map>
#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/widget.h>

#include "core/base/geometry.h"
#include "core/base/lifetime.h"
#include "core/projectmap/project_map_model.h"

namespace vesk {

// The map's captions, children of the content: "Move to <area>" beside the pointer while a dragged
// project is over another area, "Just added" over the strip of projects without an area, and
// "N more in the list" under an area that hides projects.
class MapCaptions {
public:
    class Host {
    public:
        // A child at a document rectangle, scaled by the zoom; at least its own size.
        virtual void placeAt(Gtk::Widget& child, const Rect& rect) const = 0;
        // The map shows its projects as a list.
        virtual void showList() = 0;

    protected:
        ~Host() = default;
    };

    MapCaptions(Gtk::Widget& content, Host& host, ProjectMapModel& model)
        : content_(content), host_(host), model_(model) {}

    // The "Move to" caption follows the drag.
    void syncCaption();
    // "Just added" and the "more" buttons follow the scene; whether a caption was made.
    bool sync(const MapScene& scene);
    // Each caption at its place in the scene; the "Move to" one by the pointer.
    void place(const MapScene& scene, double zoom) const;
    const Gtk::Widget* moveCaption() const { return caption_.get(); }
    // Lets go of every caption.
    void release();

private:
    bool syncJustAdded(const MapScene& scene);
    void syncMore(const MapScene& scene);

    Gtk::Widget& content_;
    Host& host_;
    ProjectMapModel& model_;
    std::map<std::string, std::unique_ptr<Gtk::Button>> more_;
    std::unique_ptr<Gtk::Box> caption_;
    std::unique_ptr<Gtk::Label> justAdded_;
    Lifetime life_;
};

}  // namespace vesk
