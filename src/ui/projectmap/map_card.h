#pragma once

#include <optional>
#include <string>

#include <gtkmm/popover.h>
#include <gtkmm/widget.h>

#include "core/base/lifetime.h"
#include "core/projectmap/project_map_model.h"

namespace vesk {

struct MapActions;

// The project's card beside its node on the map: name, folder, recent work and two actions. It
// takes no focus and does not close by itself, so keys stay with the map; its hover, its closing
// and the use of its actions go to the map's host.
class MapCard {
public:
    MapCard(ProjectMapServices services, const MapActions& actions) : services_(services), actions_(actions) {}
    ~MapCard() { hide(); }
    MapCard(const MapCard&) = delete;
    MapCard& operator=(const MapCard&) = delete;

    // Opens the card of `node` on its node's button, closing the one open before.
    void show(const ProjectNode& node, Gtk::Widget& button);
    void hide();
    // The project whose card is open.
    const std::optional<std::string>& id() const { return id_; }
    Gtk::Widget* widget() const { return popover_; }

private:
    // Seal, name and "~" folder; the recent work with its dots; the agents; "New task here" and "Open".
    Gtk::Widget* content(const ProjectNode& node);

    ProjectMapServices services_;
    const MapActions& actions_;
    std::optional<std::string> id_;
    Gtk::Popover* popover_ = nullptr;
    Lifetime life_;
};

}  // namespace vesk
