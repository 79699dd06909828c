/*
 * Keeps two forms of a path as children, folder plus name and the name alone, and shows one of
 * them. Measuring lets the widget shrink to the short form while asking for room for the full one;
 * allocation then picks the form from the width really given.
 */
#include "ui/changes/path_label.h"

#include "ui/design/css_text.h"

namespace vesk {
namespace {

// An absolute size is in Pango units and ignores the font resolution: 12 becomes 12 × 1024 =
// 12288.
Pango::AttrList font(double size) {
    Pango::AttrList attributes;
    auto family = Pango::Attribute::create_attr_family("monospace");
    attributes.insert(family);
    auto absolute = Pango::Attribute::create_attr_size_absolute(static_cast<int>(size * PANGO_SCALE));
    attributes.insert(absolute);
    return attributes;
}

}  // namespace

// The slash stays with the folder, so joining the two parts gives the path back. A path ending in
// a slash has an empty name.
std::pair<std::string, std::string> PathLabel::split(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return {"", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

PathLabel::PathLabel(const std::string& path, double size) {
    auto [folder, name] = split(path);
    add_css_class("vesk-path-label");
    auto attributes = font(size);
    for (Gtk::Label* label : {&folder_, &name_, &shortName_}) {
        label->set_attributes(attributes);
        label->set_single_line_mode(true);
        label->set_xalign(0);
    }
    folder_.set_text(folder);
    folder_.add_css_class("folder");
    name_.set_text(name);
    shortName_.set_text(name);
    // Ellipsizing also lowers this label's minimum width, which is what lets the whole widget
    // become narrower than the name.
    shortName_.set_ellipsize(Pango::EllipsizeMode::MIDDLE);
    full_.append(folder_);
    full_.append(name_);
    full_.set_parent(*this);
    shortName_.set_parent(*this);
    // Children go before GTK finalises a managed widget that still holds them.
}

// Both children were parented by hand, so they must be unparented by hand; the checks make a
// second call harmless.
void PathLabel::release() {
    if (full_.get_parent()) full_.unparent();
    if (shortName_.get_parent()) shortName_.unparent();
}

void PathLabel::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                              int& minimumBaseline, int& naturalBaseline) const {
    int fullMinimum = 0, fullNatural = 0, shortMinimum = 0, shortNatural = 0;
    full_.measure(orientation, forSize, fullMinimum, fullNatural, minimumBaseline, naturalBaseline);
    shortName_.measure(orientation, forSize, shortMinimum, shortNatural, minimumBaseline, naturalBaseline);
    // The children's baselines are dropped: -1 tells GTK that this widget has none.
    minimumBaseline = naturalBaseline = -1;
    // Across, the short form sets the minimum so a narrow row can force the switch. Down, the
    // taller form counts, so switching never needs more height than was asked for.
    minimum = orientation == Gtk::Orientation::HORIZONTAL ? shortMinimum : std::max(fullMinimum, shortMinimum);
    natural = std::max(fullNatural, shortNatural);
}

// The first form that fits the width: the full path, else the name alone.
void PathLabel::size_allocate_vfunc(int width, int height, int) {
    int minimum = 0, natural = 0, ignored = 0;
    full_.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
    // Compared with the natural width, not the minimum: a full path needing 200 is shown at 200
    // but gives way to the name at 199.
    const bool fits = natural <= width;
    // Exactly one child is visible to GTK after this, and only that one is allocated below.
    full_.set_child_visible(fits);
    shortName_.set_child_visible(!fits);
    Gtk::Allocation all(0, 0, width, height);
    (fits ? static_cast<Gtk::Widget&>(full_) : static_cast<Gtk::Widget&>(shortName_)).size_allocate(all, -1);
}

}  // namespace vesk
