// A node of the map: built for its tier, dressed for the find, the focus, the zoom and the route.

#include "ui/projectmap/map_node.h"

#include <cmath>
#include <cstdio>

#include <gtkmm/box.h>

#include "ui/design/accessibility.h"

namespace vesk {

namespace {

// Names end up inside Pango markup, where a raw & or < would be read as markup: R&D has to become
// R&amp;D.
std::string escaped(const std::string& text) { return Glib::Markup::escape_text(text); }

// The name with its find marks in bold ink over a faint ink ground; marks are byte ranges of the name.
std::string markedName(const std::string& name, const std::vector<MapSearch::Range>& marks, const VeskRGBA& ink) {
    // Exactly room for the hash, six hex digits and the terminator, with ink channels between 0
    // and 1.
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%02X%02X%02X", static_cast<int>(std::lround(ink.red * 255)),
                  static_cast<int>(std::lround(ink.green * 255)), static_cast<int>(std::lround(ink.blue * 255)));
    std::string open = std::string("<span weight=\"bold\" foreground=\"") + colour + "\" background=\"" + colour +
                       "\" bgalpha=\"9%\">";
    std::string out;
    std::size_t at = 0;
    for (const auto& mark : marks) {
        // Marks have to come in ascending order. One that starts inside the last, or ends past the
        // name, is skipped: in "atlas", after a mark on the first two bytes, a mark starting at
        // byte 1 is dropped and "las" follows plain.
        if (mark.location < at || mark.end() > name.size()) continue;
        // The name is cut first and escaped after, as the marks count bytes of the unescaped name.
        out += escaped(name.substr(at, mark.location - at));
        out += open + escaped(name.substr(mark.location, mark.length)) + "</span>";
        at = mark.end();
    }
    return out + escaped(name.substr(at));
}

}  // namespace

// Makes the row for the look in look_ and leaves the name and age blank; dress must fill them
// afterwards.
void MapNode::build() {
    const Look& look = look_;
    auto* name = Gtk::make_managed<Gtk::Label>();
    name->add_css_class("name");
    name->set_xalign(0);
    name->set_single_line_mode(true);
    name_ = name;
    // Each tier makes only some of these parts. Clearing them all first keeps a pointer from
    // outliving the old row, and dress tests them to know what there is to write.
    dot_ = nullptr;
    seal_ = nullptr;
    age_ = nullptr;
    status_ = nullptr;
    auto seal = [&](double size, SealState state) {
        seal_view::Options options;
        options.monogram = look.monogram;
        options.size = size;
        options.state = state;
        options.surface = VeskColor{VeskColor::Token::paperRaised};
        auto* made = Gtk::make_managed<Seal>(look.pigment, options);
        made->set_valign(Gtk::Align::CENTER);
        seal_ = made;
        return made;
    };
    Gtk::Box* row = nullptr;
    switch (look.tier) {
        case MapTier::label: {
            row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
            auto* dot = Gtk::make_managed<PigmentDot>(look.pigment);
            dot->set_valign(Gtk::Align::CENTER);
            row->append(*dot);
            row->append(*name);
            dot_ = dot;
            break;
        }
        case MapTier::card: {
            row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 7);
            row->append(*seal(18, SealState::plain));
            // The name takes the spare width, which pushes the age to the card's far end.
            name->set_hexpand(true);
            row->append(*name);
            auto* age = Gtk::make_managed<Gtk::Label>();
            age->add_css_class("age");
            row->append(*age);
            age_ = age;
            break;
        }
        case MapTier::lit: {
            row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 11);
            row->append(*seal(28, look.state));
            auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 1);
            column->set_valign(Gtk::Align::CENTER);
            column->append(*name);
            status_ = Gtk::make_managed<LitStatus>();
            column->append(*status_);
            row->append(*column);
            break;
        }
    }
    row->set_valign(Gtk::Align::CENTER);
    // Replacing the child lets go of the old row and, with it, the managed widgets inside.
    button_->set_child(*row);
}

// Runs in a fixed order: rebuild if the look changed, pass on the live state, stop if nothing else
// differs, then write the rest. The button stays the same through all of it, so whatever an
// earlier tier or state set on it has to be undone here.
bool MapNode::dress(const ProjectNode& node, MapTier drawnTier, bool matched, const Dressing& context, Date now) {
    Gtk::Button& button = *button_;
    Look shape{drawnTier, node.pigment, node.monogram, sealState(node.live)};
    // The missing name catches the first call, when the wanted look may happen to equal the
    // default one.
    if (!name_ || !(look_ == shape)) {
        look_ = shape;
        build();
        // The new widgets are blank, and the tier is in neither compared value. Without this, a
        // card turned lit with the same project and dressing would return early and show no name.
        dressed_.reset();
    }
    // Done ahead of the early return, so the status line hears the live state on every call.
    if (status_) status_->setLive(node.live);
    // Unchanged: nothing to write (the spoken text counts running minutes, so they are part of it).
    if (dressed_ && dressed_->first == context && dressed_->second == node) return false;
    dressed_ = {context, node};
    bool lifted = context.lifted;
    // Markup needs a fixed colour, so the ink is resolved here; the appearance is part of the
    // dressing so that a switch to dark writes the name again.
    std::string text =
        markedName(node.name, context.marks, VeskColor{VeskColor::Token::ink}.resolved(context.appearance));
    std::string spoken = ProjectMapModel::accessibility(node, now);
    const std::string& route = context.route;
    // The last tier is not looked up, so all three classes go before the current one is added.
    for (const char* tier : {"lit", "card", "label"}) button.remove_css_class(tier);
    button.add_css_class(drawnTier == MapTier::lit ? "lit" : drawnTier == MapTier::card ? "card" : "label");
    auto mark = [&button](const char* name, bool on) {
        on ? button.add_css_class(name) : button.remove_css_class(name);
    };
    mark("match", matched);
    mark("current", context.current);
    mark("near", context.near);
    mark("focused", context.focused);
    mark("compact", context.compact);
    mark("lifted", lifted);
    for (const char* each : {"route-best", "route-alternate", "route-dimmed"}) button.remove_css_class(each);
    // The route is itself the class name. It has to be one of the three removed above, or it would
    // stay on the button. A lifted node shows no route.
    if (!route.empty() && !lifted) button.add_css_class(route);
    name_->set_markup(text);
    // A name with marks keeps its whole width; others may shorten.
    name_->set_ellipsize(matched || drawnTier == MapTier::label ? Pango::EllipsizeMode::NONE
                                                                : Pango::EllipsizeMode::END);
    if (age_) age_->set_text(node.age);
    // A label offers the name as a tooltip; the other tiers switch it off, since the button may
    // have been a label before.
    if (drawnTier == MapTier::label) button.set_tooltip_text(node.name);
    else button.set_has_tooltip(false);
    accessibility::label(button, spoken);
    return true;
}

}  // namespace vesk
