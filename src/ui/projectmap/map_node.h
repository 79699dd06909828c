#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "core/base/dates.h"
#include "core/projectmap/map_search.h"
#include "core/projectmap/project_map_model.h"
#include "ui/design/seal_view.h"
#include "ui/design/vesk_color.h"
#include "ui/projectmap/lit_status.h"
#include "ui/projectmap/map_lights.h"

namespace vesk {

// One project's node on the map: its button, what it is made of for its tier (a label: pigment
// dot and name; a card: seal, name and age; lit: a larger seal in the agent's state over the name
// and the status line) and what it was last dressed in.
class MapNode {
public:
    // What a node is dressed for, beside the project itself.
    struct Dressing {
        std::vector<MapSearch::Range> marks;
        bool current = false, focused = false, compact = false, lifted = false;
        VeskAppearance appearance;  // the name's ink
        std::string route;
        bool near = false;  // a label close up: find marks only
        double opacity = 1;
        long long runningMinutes = 0;
        bool operator==(const Dressing&) const = default;
    };

    explicit MapNode(std::unique_ptr<Gtk::Button> button) : button_(std::move(button)) {}

    Gtk::Button& button() const { return *button_; }
    // The label's dot and the card's or lit node's seal, when it has one.
    PigmentDot* dot() const { return dot_; }
    Seal* seal() const { return seal_; }

    // Built again when its tier, pigment, monogram or state changed; its marks, classes, name,
    // age and spoken text written unless it is already dressed so. Whether anything was written.
    bool dress(const ProjectNode& node, MapTier tier, bool matched, const Dressing& context, Date now);

private:
    // What a node's content is made of; a change rebuilds it.
    struct Look {
        MapTier tier = MapTier::label;
        SealPigment pigment = SealPigment::ultramarine;
        std::string monogram;
        SealState state = SealState::plain;
        bool operator==(const Look&) const = default;
    };
    void build();

    std::unique_ptr<Gtk::Button> button_;
    Look look_;
    Gtk::Label* name_ = nullptr;
    PigmentDot* dot_ = nullptr;
    Seal* seal_ = nullptr;
    Gtk::Label* age_ = nullptr;
    LitStatus* status_ = nullptr;
    std::optional<std::pair<Dressing, ProjectNode>> dressed_;  // what the node shows now
};

}  // namespace vesk
