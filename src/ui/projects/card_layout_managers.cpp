/*
 * Each layout pass lists the container's visible children, asks them for sizes and hands the
 * numbers to card_layouts, which works out the positions. Measuring and allocating both go through
 * placed(), so the height reported for a width matches the arrangement made at that width.
 * Justified and flow rows reuse sizes stored on the card widgets themselves, and a generation
 * counter makes those stale when the styles reload. The grid bypasses that store.
 */
#include "ui/projects/card_layout_managers.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "ui/design/design_system.h"

namespace vesk {

namespace {

constexpr const char* kPreferredWidthKey = "vesk-preferred-width";
constexpr const char* kMeasuresKey = "vesk-card-measures";

// What a card measured, kept on the card until its content changes or the styles reload.
struct Measures {
    // 0 never matches the counter, which starts at 1, so a new record is stamped with the current
    // generation on first use.
    unsigned styles = 0;
    std::optional<int> minimumWidth;
    std::optional<card_layouts::Size> natural;
};

// Bumped whenever the design system reloads its styles, which may change every card's size.
unsigned& styleGeneration() {
    static unsigned generation = 1;
    return generation;
}

// Connects once for the whole process, however many layouts are created; a connection for each
// would bump the counter several times per reload.
void followStyles() {
    static bool following = false;
    if (following) return;
    following = true;
    DesignSystem::shared().changed().connect([] { ++styleGeneration(); });
}

// The record belongs to the GObject, which deletes it when the card is finalised or the key is
// cleared. A record from an older generation is emptied in place, so its sizes are measured again
// on demand. The reference is valid until forgetMeasures() is called for the card.
Measures& measuresOf(Gtk::Widget& child) {
    auto* object = G_OBJECT(child.gobj());
    auto* stored = static_cast<Measures*>(g_object_get_data(object, kMeasuresKey));
    if (!stored) {
        stored = new Measures;
        g_object_set_data_full(object, kMeasuresKey, stored, [](gpointer data) { delete static_cast<Measures*>(data); });
    }
    if (stored->styles != styleGeneration()) *stored = Measures{.styles = styleGeneration()};
    return *stored;
}

std::vector<Gtk::Widget*> visibleChildren(const Gtk::Widget& container) {
    std::vector<Gtk::Widget*> children;
    for (auto* child = const_cast<Gtk::Widget&>(container).get_first_child(); child; child = child->get_next_sibling()) {
        // Leaves out hidden children, which should take up no space. placed() and allocate_vfunc()
        // both rely on this order to match children with placements by index.
        if (child->should_layout()) children.push_back(child);
    }
    return children;
}

int measuredMinimumWidth(Gtk::Widget& child) {
    int minimum = 0, natural = 0, ignored = 0;
    child.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
    return minimum;
}

card_layouts::Size measuredNaturalSize(Gtk::Widget& child) {
    int minimum = 0, natural = 0, height = 0, ignored = 0;
    child.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
    // The height is asked for at the natural width, so the pair describes one real shape of the
    // card. `minimum` only takes a result that is not used.
    child.measure(Gtk::Orientation::VERTICAL, natural, minimum, height, ignored, ignored);
    return {static_cast<double>(natural), static_cast<double>(height)};
}

double heightAt(Gtk::Widget& child, double width, int minimumWidth) {
    int minimum = 0, natural = 0, ignored = 0;
    // Rounds down so that the height is enough for the width allotted later, which is rounded to
    // nearest and so never smaller. It also stays at or above the card's minimum, as GTK expects:
    // a column of 210.7 measures at 210, or at 240 if the card needs 240.
    int forWidth = std::max(static_cast<int>(std::floor(width)), minimumWidth);
    child.measure(Gtk::Orientation::VERTICAL, forWidth, minimum, natural, ignored, ignored);
    return natural;
}

}  // namespace

// Clearing the key also runs its delete function, so the old record is freed here.
void forgetMeasures(Gtk::Widget& card) { g_object_set_data(G_OBJECT(card.gobj()), kMeasuresKey, nullptr); }

void setPreferredWidth(Gtk::Widget& card, double width) {
    auto* stored = new double(width);
    // Replacing an earlier width frees it through the same delete function. The stored measures
    // stay, because this width is a request and not something measured.
    g_object_set_data_full(G_OBJECT(card.gobj()), kPreferredWidthKey, stored, [](gpointer data) { delete static_cast<double*>(data); });
    card.queue_resize();
}

double preferredWidth(const Gtk::Widget& card) {
    auto* stored = static_cast<double*>(g_object_get_data(G_OBJECT(const_cast<GtkWidget*>(card.gobj())), kPreferredWidthKey));
    return stored ? *stored : card_layouts::kDefaultPreferredWidth;
}

Glib::RefPtr<CardRowsLayout> CardRowsLayout::create(Kind kind, double spacing, double minimumWidth) {
    return Glib::make_refptr_for_instance(new CardRowsLayout(kind, spacing, minimumWidth));
}

CardRowsLayout::CardRowsLayout(Kind kind, double spacing, double minimumWidth)
    : Glib::ObjectBase("VeskCardRowsLayout"), kind_(kind), spacing_(spacing), minimumWidth_(minimumWidth) {
    followStyles();
}

// At-work cards change their status line by themselves, so the grid asks them every time.
int CardRowsLayout::minimumWidth(Gtk::Widget& child) const {
    if (kind_ == Kind::grid) return measuredMinimumWidth(child);
    auto& measures = measuresOf(child);
    if (!measures.minimumWidth) measures.minimumWidth = measuredMinimumWidth(child);
    return *measures.minimumWidth;
}

card_layouts::Size CardRowsLayout::naturalSize(Gtk::Widget& child) const {
    if (kind_ == Kind::grid) return measuredNaturalSize(child);
    auto& measures = measuresOf(child);
    if (!measures.natural) measures.natural = measuredNaturalSize(child);
    return *measures.natural;
}

Gtk::SizeRequestMode CardRowsLayout::get_request_mode_vfunc(const Gtk::Widget&) const {
    return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

// The grid measures each card's height at its column width. Justified and flow rows use the
// natural height instead, whatever width the row then gives the card, which is what makes their
// sizes worth storing.
card_layouts::Placed CardRowsLayout::placed(const Gtk::Widget& container, double width) const {
    auto children = visibleChildren(container);
    switch (kind_) {
    case Kind::grid:
        return card_layouts::grid(width, minimumWidth_, spacing_, children.size(),
                                  [&](std::size_t i, double column) { return heightAt(*children[i], column, minimumWidth(*children[i])); });
    case Kind::justified: {
        std::vector<double> preferred, heights;
        for (auto* child : children) {
            preferred.push_back(preferredWidth(*child));
            heights.push_back(naturalSize(*child).height);
        }
        return card_layouts::justified(width, spacing_, preferred, heights);
    }
    case Kind::flow: {
        std::vector<card_layouts::Size> sizes;
        for (auto* child : children) sizes.push_back(naturalSize(*child));
        return card_layouts::flow(width, spacing_, sizes);
    }
    }
    return {};
}

void CardRowsLayout::measure_vfunc(const Gtk::Widget& widget, Gtk::Orientation orientation, int forSize, int& minimum,
                                   int& natural, int& minimumBaseline, int& naturalBaseline) const {
    // -1 tells GTK that there is no baseline to align to.
    minimumBaseline = naturalBaseline = -1;
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        // Never narrower than the widest child can be.
        int widest = 0;
        for (auto* child : visibleChildren(widget)) widest = std::max(widest, minimumWidth(*child));
        minimum = widest;
        natural = std::max(widest, static_cast<int>(card_layouts::kUnspecifiedWidth));
        return;
    }
    double width = forSize < 0 ? card_layouts::kUnspecifiedWidth : forSize;
    // Rounds up so that a fractional height is not cut off: 120.2 asks for 121.
    minimum = natural = static_cast<int>(std::ceil(placed(widget, width).height));
}

void CardRowsLayout::allocate_vfunc(const Gtk::Widget& widget, int width, int, int) {
    auto children = visibleChildren(widget);
    auto placements = placed(widget, width);
    for (std::size_t i = 0; i < children.size() && i < placements.items.size(); ++i) {
        const auto& at = placements.items[i];
        // Rounding or the arithmetic may give less than the card's minimum, which GTK does not
        // accept in an allocation. A width of 149.6 becomes 150, or 160 for a card that needs 160.
        int childWidth = std::max(static_cast<int>(std::lround(at.width)), minimumWidth(*children[i]));
        Gtk::Allocation allocation(static_cast<int>(std::lround(at.x)), static_cast<int>(std::lround(at.y)), childWidth,
                                   static_cast<int>(std::lround(at.height)));
        children[i]->size_allocate(allocation, -1);
    }
}

}  // namespace vesk
