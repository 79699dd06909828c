// The areas' names and the rename field that stands in for one.

#include "ui/projectmap/map_area_names.h"

#include <algorithm>
#include <set>

#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/eventcontrollerkey.h>

#include "core/base/main_loop.h"
#include "ui/design/accessibility.h"
#include "ui/design/counting_label.h"
#include "ui/design/fade.h"
#include "ui/design/vesk_color.h"
#include "ui/projectmap/map_content_input.h"
#include "ui/projectmap/map_content_motion.h"
#include "ui/projectmap/project_map_view.h"

namespace vesk {

// Drops the names whose areas are gone, then makes or updates one for each area in the scene. The
// result reports only names added or removed; a new text, count or focus does not make it true.
bool MapAreaNames::sync(const MapScene& scene, const std::optional<std::string>& focused,
                        const std::function<bool(const std::string& areaID)>& dimmed) {
    bool changed = false;
    std::set<std::string> areaIDs;
    for (const auto& area : scene.areas) areaIDs.insert(area.id);
    for (auto it = names_.begin(); it != names_.end();) {
        if (areaIDs.contains(it->first)) {
            ++it;
            continue;
        }
        // The label is handed to the motion for its exit and not unparented here. If the area
        // returns meanwhile, it gets a new label, since names_ no longer knows the old one.
        motion_.nameLeaves(it->first, it->second, VeskFade::now());
        it = names_.erase(it);
        changed = true;
    }
    for (const auto& area : scene.areas) {
        // Inserts a null entry for an unknown area, which the branch below fills at once.
        auto& label = names_[area.id];
        bool fresh = !label;
        if (!label) {
            changed = true;
            label = makeName(area.id);
        }
        auto* title = dynamic_cast<Gtk::Label*>(label->get_first_child());
        // Relies on makeName's child order: the title first, the count right after it.
        auto* count = dynamic_cast<CountingLabel*>(title->get_next_sibling());
        title->set_text(area.name);
        // The member count rolls to its new value.
        std::string counted = std::to_string(area.count);
        if (count->text() != counted) {
            bool first = count->text().empty();
            // An empty text marks a new label, which takes its number without rolling; testing
            // first also keeps stoi from throwing on it. Going from 4 to 3 gives down = true, from
            // 3 to 4 false.
            bool down = !first && std::stoi(count->text()) > area.count;
            count->set(counted, 60, !first, down);
        }
        accessibility::label(
            *label, area.name + ", area, " + std::to_string(area.count) + (area.count == 1 ? " project" : " projects"));
        if (focused == area.id) label->add_css_class("focused");
        else label->remove_css_class("focused");
        label->set_opacity(motion_.fadeName(area.id, dimmed(area.id) ? 0.6 : 1, fresh, VeskFade::now()));
    }
    return changed;
}

Gtk::Box* MapAreaNames::makeName(const std::string& areaID) {
    // A heading: the role can only be given at construction.
    auto* label = Glib::wrap(
        GTK_BOX(g_object_new(GTK_TYPE_BOX, "accessible-role", GTK_ACCESSIBLE_ROLE_HEADING, "spacing", 7, nullptr)));
    label->add_css_class("vesk-map-area-name");
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->add_css_class("title");
    title->set_valign(Gtk::Align::BASELINE);
    label->append(*title);
    auto* count =
        Gtk::make_managed<CountingLabel>(CountingLabelLook{11, Pango::Weight::NORMAL, VeskColor::Token::ink3, 22});
    count->set_valign(Gtk::Align::CENTER);
    label->append(*count);
    label->set_tooltip_text("Double-click to rename");
    // The content becomes the parent and owner, so names_ holds plain pointers and unparent is
    // what lets a label go.
    label->set_parent(content_);
    input_.watchName(*label, areaID);
    return label;
}

// Closes a field whose area is no longer the one being renamed, then opens one if needed. When the
// right field is already open it is left alone, so a scene update does not overwrite what the user
// has typed.
void MapAreaNames::syncRename(const MapScene& scene, const std::optional<std::string>& renaming) {
    auto area = std::find_if(scene.areas.begin(), scene.areas.end(), [&](const auto& a) { return renaming == a.id; });
    if (renameField_ && (area == scene.areas.end() || renamingID_ != area->id)) {
        // Taking the field down can itself set off its cancel handler; the flag makes that do
        // nothing.
        finishing_ = true;
        endRenameField();
        // The name may already have gone with its area in sync.
        if (names_.contains(renamingID_)) names_.at(renamingID_)->set_visible(true);
        renamingID_.clear();
        finishing_ = false;
    }
    if (area == scene.areas.end() || renameField_) return;
    renamingID_ = area->id;
    // at() throws for an unknown id, so sync must have run with this scene first.
    names_.at(area->id)->set_visible(false);
    renameField_ = std::make_unique<Gtk::Entry>();
    renameField_->add_css_class("vesk-map-rename");
    renameField_->set_has_frame(false);
    renameField_->set_text(area->name);
    // Two characters of slack, but at least 8 wide: "Work" gives max(8, 6) = 8, a ten-letter name
    // 12.
    renameField_->set_width_chars(std::max<int>(8, static_cast<int>(area->name.size()) + 2));
    renameField_->set_parent(content_);
    // The member count stays beside the name being edited.
    renameCount_ = std::make_unique<Gtk::Label>(std::to_string(area->count));
    renameCount_->add_css_class("vesk-map-rename-count");
    renameCount_->set_parent(content_);
    // Copied because the handlers outlive this call and its scene.
    std::string id = area->id;
    auto cancel = life_.guard([this] {
        if (finishing_) return;
        finishing_ = true;
        if (actions_.cancelRename) actions_.cancelRename();
        finishing_ = false;
    });
    renameField_->signal_activate().connect(life_.guard([this, id, cancel] {
        if (finishing_) return;
        std::string name = renameField_->get_text();
        auto first = name.find_first_not_of(" \t\r\n");
        // A blank name counts as cancelling.
        if (first == std::string::npos) return cancel();
        // For "  Work " first is 2 and the last kept index 5, so substr(2, 4) gives "Work"; spaces
        // inside a name stay.
        name = name.substr(first, name.find_last_not_of(" \t\r\n") - first + 1);
        finishing_ = true;
        if (actions_.commitRename) actions_.commitRename(id, name);
        finishing_ = false;
    }));
    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [cancel](guint keyval, guint, Gdk::ModifierType) {
            if (keyval != GDK_KEY_Escape) return false;
            cancel();
            return true;
        },
        false);
    renameField_->add_controller(keys);
    // Leaving ends the field a turn later: GTK is still walking the focus chain through it.
    auto focus = Gtk::EventControllerFocus::create();
    focus->signal_leave().connect([this, cancel, field = renameField_.get()] {
        main_loop::post(life_.guard([this, cancel, field] {
            // By this turn the field may have been closed or replaced; the pointer is compared
            // before it is used.
            if (renameField_.get() != field) return;
            // Focus that has come back in the meantime keeps the field open.
            if ((field->get_state_flags() & Gtk::StateFlags::FOCUS_WITHIN) != Gtk::StateFlags::FOCUS_WITHIN) cancel();
        }));
    });
    renameField_->add_controller(focus);
    // Needs the parent set above: a widget outside a window cannot take focus.
    renameField_->grab_focus();
    renameField_->select_region(0, -1);
}

void MapAreaNames::endRenameField() {
    // Both were parented by hand, so they leave the content before being deleted. Either may be
    // null, as when release finds no rename open.
    for (Gtk::Widget* part :
         {static_cast<Gtk::Widget*>(renameField_.get()), static_cast<Gtk::Widget*>(renameCount_.get())})
        if (part) part->unparent();
    renameField_.reset();
    renameCount_.reset();
}

Gtk::Box* MapAreaNames::name(const std::string& areaID) const {
    auto found = names_.find(areaID);
    return found == names_.end() ? nullptr : found->second;
}

void MapAreaNames::release() {
    // Renewed before the widgets go, so that handlers guarded until now do not answer the teardown
    // with a cancel.
    life_.renew();
    for (auto& [id, label] : names_) label->unparent();
    names_.clear();
    endRenameField();
    renamingID_.clear();
}

}  // namespace vesk
