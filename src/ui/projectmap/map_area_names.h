#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/widget.h>

#include "core/base/lifetime.h"
#include "core/projectmap/project_map_model.h"

namespace vesk {

struct MapActions;
class MapContentInput;
class MapContentMotion;

// The areas' names on the map: a heading each, children of the content, with a member count that
// rolls to its new value, eased in and out by the motion; and the rename field with the member
// count that stands in for an area's name while that area is renamed.
class MapAreaNames {
public:
    MapAreaNames(Gtk::Widget& content, MapContentMotion& motion, MapContentInput& input, const MapActions& actions)
        : content_(content), motion_(motion), input_(input), actions_(actions) {}

    // The names follow the scene's areas: those of areas that went leave, new ones are made; a
    // dimmed area's name fades to 0.6. Whether names came or went.
    bool sync(const MapScene& scene, const std::optional<std::string>& focused,
              const std::function<bool(const std::string& areaID)>& dimmed);
    // The rename field stands in for the name of `renaming` while it is an area of the scene.
    void syncRename(const MapScene& scene, const std::optional<std::string>& renaming);

    const std::map<std::string, Gtk::Box*>& names() const { return names_; }
    Gtk::Box* name(const std::string& areaID) const;
    // The field and its member count while an area is renamed; the area's id.
    Gtk::Entry* renameField() const { return renameField_.get(); }
    Gtk::Label* renameCount() const { return renameCount_.get(); }
    const std::string& renaming() const { return renamingID_; }

    // Lets go of every name and the field.
    void release();

private:
    // An area's name and member count, as a heading.
    Gtk::Box* makeName(const std::string& areaID);
    void endRenameField();

    Gtk::Widget& content_;
    MapContentMotion& motion_;
    MapContentInput& input_;
    const MapActions& actions_;
    std::map<std::string, Gtk::Box*> names_;  // owned by the content as their parent
    std::unique_ptr<Gtk::Entry> renameField_;
    std::unique_ptr<Gtk::Label> renameCount_;
    std::string renamingID_;
    bool finishing_ = false;
    Lifetime life_;
};

}  // namespace vesk
