/*
 * Builds menu models and the action group that answers them. An item carries only an action name
 * and a target of one or two strings; `install` registers the same names with the same target
 * types, and GTK greys out an item that finds no match there. On a click the handler reads the
 * strings back, looks a project up afresh and passes the work to the workspace, the areas model,
 * the desktop or the screen state. The handlers keep `this` and references to the services, so
 * these must outlive the group.
 */
#include "ui/projects/projects_menus.h"

#include <giomm/menu.h>
#include <giomm/simpleactiongroup.h>

#include "core/areas/areas_file.h"
#include "core/areas/project_areas_model.h"
#include "core/composer/composer_services.h"
#include "core/desktop/desktop_folder.h"
#include "core/projectmap/projects_workspace.h"
#include "ui/design/menu_label.h"
#include "ui/wall/wall_menus.h"

namespace vesk {

namespace {

// An item of the "projects." action `action` whose target is `target`.
Glib::RefPtr<Gio::MenuItem> item(const Glib::ustring& title, const char* action, const Glib::VariantBase& target) {
    // The target is set apart from the action's name, so an id with spaces or quotes needs no
    // escaping in a detailed action string.
    auto made = Gio::MenuItem::create(title, "");
    made->set_action_and_target(std::string("projects.") + action, target);
    return made;
}

Glib::RefPtr<Gio::MenuItem> item(const Glib::ustring& title, const char* action, const std::string& id) {
    return item(title, action, Glib::Variant<Glib::ustring>::create(id));
}

// An item whose target is the pair of `id` and `other`.
Glib::RefPtr<Gio::MenuItem> item(const Glib::ustring& title, const char* action, const std::string& id,
                                 const std::string& other) {
    // The order is part of the contract: the handlers read the first string as what is acted on
    // and the second as the area or the pigment.
    return item(title, action, Glib::Variant<std::vector<Glib::ustring>>::create({id, other}));
}

// One item an area, but `skipped`, whose action takes `id` and the area.
Glib::RefPtr<Gio::Menu> areaChoices(const std::vector<AreasFile::Area>& areas,
                                    const std::optional<std::string>& skipped, const char* action,
                                    const std::string& id) {
    // With no `skipped`, the comparison differs for each area, so all are listed. With areas a, b,
    // c and `skipped` b, the menu holds a and c.
    auto choices = Gio::Menu::create();
    for (const auto& area : areas)
        if (area.id != skipped) choices->append_item(item(menu_label::verbatim(area.name), action, id, area.id));
    return choices;
}

// The new-area item has a section of its own, so it is there even when the project's own area is
// the only one and the first section is empty.
Glib::RefPtr<Gio::Menu> moveSubmenu(const std::vector<AreasFile::Area>& areas,
                                    const std::optional<std::string>& holding, const std::string& id) {
    auto move = Gio::Menu::create();
    move->append_section(areaChoices(areas, holding, "move", id));
    auto fresh = Gio::Menu::create();
    fresh->append_item(item("New area\u2026", "new-area", id));
    move->append_section(fresh);
    return move;
}

// A pigment travels as its name, which the "colour" action turns back into a pigment. "Automatic"
// is another action because it removes the stored colour instead of setting one.
Glib::RefPtr<Gio::Menu> colourMenu(const std::string& id) {
    auto colours = Gio::Menu::create();
    auto pigments = Gio::Menu::create();
    for (auto pigment : allSealPigments)
        pigments->append_item(item(wall_menus::pigmentTitle(pigment), "colour", id, pigmentName(pigment)));
    colours->append_section(pigments);
    auto automatic = Gio::Menu::create();
    automatic->append_item(item("Automatic", "automatic", id));
    colours->append_section(automatic);
    return colours;
}

}  // namespace

// A project that has left the library gets an empty menu, not a null one, so callers can use the
// result without a check.
Glib::RefPtr<Gio::MenuModel> ProjectsMenus::projectMenu(const std::string& id) const {
    if (!projects_surface::project(services_.map, id)) return Gio::Menu::create();
    auto menu = Gio::Menu::create();
    auto first = Gio::Menu::create();
    first->append_item(item("New task here", "new-task", id));
    first->append_item(item("Open", "open", id));
    const auto& areas = services_.map.areas.file.get().areas;
    // With no areas yet the whole submenu is left out, its new-area item included; `moveMenu`
    // still offers that item then.
    if (!areas.empty())
        first->append_submenu("Move to area",
                              moveSubmenu(areas, projects_surface::areaOf(services_.map.areas, id), id));
    menu->append_section(first);
    auto desk = Gio::Menu::create();
    desk->append_item(item("Open in Files", "open-files", id));
    desk->append_item(item("Open in a terminal", "open-terminal", id));
    desk->append_item(item("Copy path", "copy-path", id));
    desk->append_submenu("Colour", colourMenu(id));
    menu->append_section(desk);
    auto last = Gio::Menu::create();
    last->append_item(item("Hide from Projects", "hide", id));
    menu->append_section(last);
    return menu;
}

// The id is not looked up here: it goes into the targets as it is, and it keeps the area out of
// its own merge choices.
Glib::RefPtr<Gio::MenuModel> ProjectsMenus::areaMenu(const std::string& id) const {
    auto menu = Gio::Menu::create();
    auto first = Gio::Menu::create();
    first->append_item(item("Rename", "rename-area", id));
    first->append_submenu("Merge into", areaChoices(services_.map.areas.file.get().areas, id, "merge-area", id));
    first->append_item(item("Tidy this area", "tidy-area", id));
    // An action without a target is named in full, prefix included, since `item` is not there to
    // add it.
    first->append_item(Gio::MenuItem::create("New area\u2026", "projects.new-empty-area"));
    menu->append_section(first);
    auto last = Gio::Menu::create();
    last->append_item(Gio::MenuItem::create("Rearrange Areas", "projects.rearrange"));
    menu->append_section(last);
    return menu;
}

Glib::RefPtr<Gio::MenuModel> ProjectsMenus::mapMenu() const {
    auto menu = Gio::Menu::create();
    menu->append_item(Gio::MenuItem::create("Rearrange Areas", "projects.rearrange"));
    return menu;
}

// Each name and parameter type here must stay in step with the items above and in `moveMenu`. The
// group is filled first and put on the widget last.
void ProjectsMenus::install(Gtk::Widget& widget) {
    auto group = Gio::SimpleActionGroup::create();
    // Wraps an action on one project. The id is resolved when the action runs, not when the menu
    // is built, so a project that went while its menu was open makes the click do nothing.
    auto byID = [&](const char* name, std::function<void(const AgentProject&)> act) {
        group->add_action_with_parameter(name, Glib::VARIANT_TYPE_STRING, [this, act](const Glib::VariantBase& value) {
            auto id = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get();
            if (auto* found = projects_surface::project(services_.map, id)) act(*found);
        });
    };
    // The same for a project and a second string. Only the project is looked up; the second string
    // reaches `act` unchecked.
    auto pair = [&](const char* name, std::function<void(const AgentProject&, const std::string&)> act) {
        group->add_action_with_parameter(
            name, Glib::VARIANT_TYPE_STRING_ARRAY, [this, act](const Glib::VariantBase& value) {
                auto parts = Glib::VariantBase::cast_dynamic<Glib::Variant<std::vector<Glib::ustring>>>(value).get();
                // The parameter type fixes an array of strings but not its length, so the length
                // is checked before the two are read.
                if (parts.size() != 2) return;
                if (auto* found = projects_surface::project(services_.map, parts[0])) act(*found, parts[1]);
            });
    };
    ProjectsWorkspace& workspace = services_.map.workspace;
    ProjectAreasModel& areas = services_.map.areas;
    ProjectsScreenState& screen = services_.screen;
    byID("new-task", [&workspace](const AgentProject& p) { workspace.newTask(p); });
    byID("open", [&workspace](const AgentProject& p) { workspace.openProject(p); });
    byID("new-area", [this](const AgentProject& p) { newArea(p.path); });
    byID("open-files", [](const AgentProject& p) { desktop_folder::showInFiles(p.path); });
    byID("open-terminal", [](const AgentProject& p) { desktop_folder::openTerminal(p.path); });
    byID("copy-path", [&widget](const AgentProject& p) { widget.get_clipboard()->set_text(p.path); });
    // Edits a copy of the areas file and hands the whole back through `replace`. Erasing a path
    // that has no colour changes nothing in the copy.
    byID("automatic", [&areas](const AgentProject& p) {
        AreasFile file = areas.file.get();
        file.colors.erase(p.path);
        areas.replace(std::move(file));
    });
    byID("hide", [&areas](const AgentProject& p) { areas.hide(p.path); });
    pair("move", [this](const AgentProject& p, const std::string& area) { move(p.path, area); });
    pair("colour", [&areas](const AgentProject& p, const std::string& pigment) {
        areas.setColor(pigmentNamed(pigment), p.path);
    });
    // For the actions on areas, whose ids go straight to the model or the screen state with no
    // lookup in the library.
    auto text = [](const Glib::VariantBase& value) {
        return Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get().raw();
    };
    // Renaming only marks the area as the one being renamed; `newArea` uses the same state to open
    // a fresh area's name.
    group->add_action_with_parameter(
        "rename-area", Glib::VARIANT_TYPE_STRING,
        [&screen, text](const Glib::VariantBase& value) { screen.renamingArea.set(text(value)); });
    group->add_action_with_parameter("tidy-area", Glib::VARIANT_TYPE_STRING,
                                     [&areas, text](const Glib::VariantBase& value) { areas.tidy(text(value)); });
    group->add_action_with_parameter(
        "merge-area", Glib::VARIANT_TYPE_STRING_ARRAY, [&areas](const Glib::VariantBase& value) {
            auto parts = Glib::VariantBase::cast_dynamic<Glib::Variant<std::vector<Glib::ustring>>>(value).get();
            if (parts.size() == 2) areas.merge(parts[0], parts[1]);
        });
    group->add_action("new-empty-area", [this] { newArea(std::nullopt); });
    group->add_action("rearrange", [&areas] { areas.arrange(ProjectAreasModel::Reason::manual); });
    // The group's name is the "projects." prefix of the items; change one and the other must
    // follow.
    widget.insert_action_group("projects", group);
}

// Unlike the submenu in `projectMenu`, an empty list of choices is not added as a section. A
// project whose area is the only one gets just the new-area item.
Glib::RefPtr<Gio::MenuModel> ProjectsMenus::moveMenu(const std::string& id) const {
    const auto& file = services_.map.areas.file.get();
    auto current = projects_surface::areaOf(services_.map.areas, id);
    auto menu = Gio::Menu::create();
    auto choices = Gio::Menu::create();
    for (const auto& area : file.areas) {
        if (current != area.id) choices->append_item(item(menu_label::verbatim(area.name), "move", id, area.id));
    }
    if (choices->get_n_items() > 0) menu->append_section(choices);
    auto fresh = Gio::Menu::create();
    fresh->append_item(item("New area\u2026", "new-area", id));
    menu->append_section(fresh);
    return menu;
}

// Looks the project up for its name, which the model takes along with the ids. An unknown id moves
// nothing.
void ProjectsMenus::move(const std::string& id, const std::string& areaID) {
    if (const AgentProject* found = projects_surface::project(services_.map, id)) {
        services_.map.areas.move(id, areaID, std::nullopt, found->name);
    }
}

// An id no longer in the library counts as none: the area is still made, but empty. The model
// returns the new area's id, which must be there before the screen can be told to edit its name.
void ProjectsMenus::newArea(const std::optional<std::string>& moving) {
    const AgentProject* found = moving ? projects_surface::project(services_.map, *moving) : nullptr;
    auto id = services_.map.areas.newArea("New area", found ? moving : std::nullopt, found ? found->name : "");
    services_.screen.renamingArea.set(id);
}

}  // namespace vesk
