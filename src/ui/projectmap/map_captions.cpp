/*
 * Keeps three kinds of text on the map: the "Move to" caption of a drag, the "Just added" label,
 * and a button for each area with hidden projects. syncCaption follows the model's drag, sync
 * follows the scene, and both create or drop widgets as needed. place then positions whatever
 * exists, so it belongs after them and after any change of zoom. The widgets are owned here but
 * parented to the content, so each is unparented before it is deleted.
 */
#include "ui/projectmap/map_captions.h"

#include <locale>
#include <optional>
#include <set>
#include <sstream>

#include <gtkmm/image.h>

#include "core/commands/vesk_command.h"
#include "ui/design/design_system.h"
#include "ui/design/symbols.h"

namespace vesk {

namespace {

// "1,234 more in the list", grouped as the user's locale groups digits.
std::string moreInTheList(int count) {
    // Made once: the user's locale costs more to make than the row it groups.
    static const std::optional<std::locale> user = []() -> std::optional<std::locale> {
        try {
            // The empty name asks for the locale of the user's environment, and the constructor
            // throws if the system lacks it.
            return std::locale("");
        } catch (const std::runtime_error&) {
            // Without it the stream keeps its default locale, so the count is still written,
            // perhaps ungrouped.
            return std::nullopt;
        }
    }();
    std::ostringstream text;
    if (user) text.imbue(*user);
    text << count;
    return text.str() + " more in the list";
}

}  // namespace

// A drag with no target, or with one that is not in the scene, hides the caption but keeps it for
// the next target.
void MapCaptions::syncCaption() {
    const auto& drag = model_.drag.get();
    const MapScene::Area* target = nullptr;
    if (drag && drag->targetArea)
        for (const auto& area : model_.scene.get().areas)
            if (area.id == *drag->targetArea) target = &area;
    if (!target) {
        if (caption_) caption_->set_visible(false);
        return;
    }
    if (!caption_) {
        caption_ = std::make_unique<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
        caption_->add_css_class("vesk-map-move");
        // The caption moves with the pointer, so it must not become the target of the drag's own
        // events.
        caption_->set_can_target(false);
        auto* arrow = Gtk::make_managed<Gtk::Image>();
        arrow->set_from_icon_name(symbols::iconName("arrow.right"));
        caption_->append(*arrow);
        caption_->append(*Gtk::make_managed<Gtk::Label>());
        caption_->set_parent(content_);
    }
    // The label is the last child because it is appended after the arrow.
    dynamic_cast<Gtk::Label*>(caption_->get_last_child())->set_text("Move to " + target->name);
    caption_->set_visible(true);
}

bool MapCaptions::sync(const MapScene& scene) {
    syncMore(scene);
    return syncJustAdded(scene);
}

// True only when the label has just been made; an existing label or its removal gives false.
bool MapCaptions::syncJustAdded(const MapScene& scene) {
    if (!scene.justAdded) {
        if (justAdded_) justAdded_->unparent();
        justAdded_.reset();
        return false;
    }
    if (justAdded_) return false;
    justAdded_ = std::make_unique<Gtk::Label>("Just added");
    justAdded_->add_css_class("vesk-map-just-added");
    justAdded_->set_can_target(false);
    Pango::AttrList attributes;
    auto font = Pango::Attribute::create_attr_font_desc(vesk_font::eyebrow(14, VeskChromeType::serif));
    attributes.insert(font);
    justAdded_->set_attributes(attributes);
    justAdded_->set_parent(content_);
    return true;
}

void MapCaptions::syncMore(const MapScene& scene) {
    std::set<std::string> wanted;
    for (const auto& area : scene.areas) {
        if (area.hidden < 1) continue;
        wanted.insert(area.id);
        auto& more = more_[area.id];
        if (!more) {
            more = std::make_unique<Gtk::Button>();
            more->add_css_class("vesk-map-more");
            // A click leaves the keyboard focus where it was.
            more->set_focus_on_click(false);
            auto list = vesk_command::shortcuts(VeskCommand::projectsList);
            more->set_tooltip_text("Show as List  " + (list.empty() ? std::string() : list.front().description()));
            more->signal_clicked().connect(life_.guard([this] { host_.showList(); }));
            more->set_parent(content_);
        }
        // Set only when it differs, which spares a relayout on syncs that change nothing.
        if (Glib::ustring label = moreInTheList(area.hidden); more->get_label() != label) more->set_label(label);
    }
    for (auto it = more_.begin(); it != more_.end();) {
        if (wanted.contains(it->first)) {
            ++it;
            continue;
        }
        it->second->unparent();
        it = more_.erase(it);
    }
}

void MapCaptions::place(const MapScene& scene, double zoom) const {
    const auto& drag = model_.drag.get();
    // A hidden widget measures as zero, so only a visible caption is placed.
    if (caption_ && caption_->get_visible() && drag) {
        int w = 0, ignored = 0;
        caption_->measure(Gtk::Orientation::HORIZONTAL, -1, ignored, w, ignored, ignored);
        // The width is in pixels and the pointer in map units, hence the division. With the
        // pointer at 300, w = 120 and zoom 2, x is 300 + 20 - 60 = 260, which puts the right edge
        // at 320; at any zoom it stays 20 units past the pointer.
        host_.placeAt(*caption_, {drag->pointer.x + 20 - w / zoom, drag->pointer.y + 24, 0, 0});
    }
    if (justAdded_ && scene.justAdded)
        host_.placeAt(*justAdded_, {scene.justAdded->x + 6, scene.justAdded->y + 2, 0, 0});
    // Each button sits near its area's lower left corner: a frame ending at y 400 puts it at 378.
    // Areas with nothing hidden have no entry and are passed over.
    for (const auto& area : scene.areas)
        if (auto more = more_.find(area.id); more != more_.end() && more->second)
            host_.placeAt(*more->second, {area.frame.x + 10, area.frame.maxY() - 22, 0, 0});
}

void MapCaptions::release() {
    // Done first, so a click handler guarded earlier no longer reaches the host.
    life_.renew();
    if (caption_) caption_->unparent();
    caption_.reset();
    if (justAdded_) justAdded_->unparent();
    justAdded_.reset();
    for (auto& [id, more] : more_) more->unparent();
    more_.clear();
}

}  // namespace vesk
