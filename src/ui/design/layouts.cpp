#include "ui/design/layouts.h"

#include <algorithm>
#include <cmath>

#include "ui/design/accessibility.h"

namespace vesk {
namespace {

template <typename Each>
void forEachChild(const Gtk::Widget& widget, Each each) {
    for (auto* child = const_cast<Gtk::Widget&>(widget).get_first_child(); child; child = child->get_next_sibling()) {
        if (child->should_layout()) each(*child);
    }
}

Gtk::Widget* firstChild(const Gtk::Widget& widget) {
    Gtk::Widget* found = nullptr;
    forEachChild(widget, [&](Gtk::Widget& child) {
        if (!found) found = &child;
    });
    return found;
}

}  // namespace

LayoutFence::LayoutFence() : Glib::ObjectBase("VeskLayoutFence") {}

Glib::RefPtr<LayoutFence> LayoutFence::create() { return Glib::make_refptr_for_instance(new LayoutFence()); }

void LayoutFence::measure_vfunc(const Gtk::Widget& widget, Gtk::Orientation orientation, int forSize, int& minimum,
                                int& natural, int& minimumBaseline, int& naturalBaseline) const {
    minimum = natural = 0;
    minimumBaseline = naturalBaseline = -1;
    forEachChild(widget, [&](Gtk::Widget& child) {
        int childMinimum = 0, childNatural = 0, ignored = 0;
        child.measure(orientation, forSize, childMinimum, childNatural, ignored, ignored);
        minimum = std::max(minimum, childMinimum);
        natural = std::max(natural, childNatural);
    });
}

void LayoutFence::allocate_vfunc(const Gtk::Widget& widget, int width, int height, int baseline) {
    forEachChild(widget, [&](Gtk::Widget& child) { child.size_allocate(Gtk::Allocation(0, 0, width, height), baseline); });
}

Fenced::Fenced() : Glib::ObjectBase("VeskFenced") {
    g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_GROUP, nullptr);
    set_layout_manager(LayoutFence::create());
}

Fenced::Fenced(Gtk::Widget& child) : Fenced() { add(child); }

void Fenced::add(Gtk::Widget& child) { child.set_parent(*this); }

Gtk::Widget* onFirstLine(Gtk::Widget& mark, const std::vector<Glib::ustring>& textClasses) {
    auto* line = Gtk::make_managed<Gtk::Label>("\u200B");
    line->set_css_classes(textClasses);
    line->set_opacity(0);
    accessibility::hide(*line);
    mark.set_halign(Gtk::Align::CENTER);
    mark.set_valign(Gtk::Align::CENTER);
    mark.set_margin_top(0);
    auto* slot = Gtk::make_managed<Fenced>();
    slot->add(*line);
    slot->add(mark);
    slot->set_valign(Gtk::Align::START);
    return slot;
}

int naturalWidth(Gtk::Widget& widget) {
    int minimum = 0, natural = 0, ignored = 0;
    widget.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
    return natural;
}

void placeAtLeast(Gtk::Widget& child, const Rect& frame) {
    int minimum = 0, natural = 0, ignored = 0;
    child.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
    int width = std::max(static_cast<int>(std::lround(frame.width)), minimum);
    child.measure(Gtk::Orientation::VERTICAL, width, minimum, natural, ignored, ignored);
    int height = std::max(static_cast<int>(std::lround(frame.height)), minimum);
    int x = static_cast<int>(std::lround(frame.x)), y = static_cast<int>(std::lround(frame.y));
    child.size_allocate(Gtk::Allocation(x, y, width, height), -1);
}

FirstFitting::FirstFitting() = default;

void FirstFitting::add(Gtk::Widget& child) { child.set_parent(*this); }

Gtk::Widget* FirstFitting::choose(int width) const {
    Gtk::Widget* last = nullptr;
    for (auto* child = const_cast<FirstFitting*>(this)->get_first_child(); child; child = child->get_next_sibling()) {
        if (!child->get_visible()) continue;
        int minimum = 0, natural = 0, ignored = 0;
        child->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
        if (natural <= width) return child;
        last = child;
    }
    return last;
}

void FirstFitting::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                                 int& minimumBaseline, int& naturalBaseline) const {
    minimum = natural = 0;
    minimumBaseline = naturalBaseline = -1;
    if (orientation == Gtk::Orientation::VERTICAL) {
        if (auto* shown = choose(forSize < 0 ? G_MAXINT : forSize))
            shown->measure(orientation, forSize, minimum, natural, minimumBaseline, naturalBaseline);
        return;
    }
    bool first = true;
    for (auto* child = const_cast<FirstFitting*>(this)->get_first_child(); child; child = child->get_next_sibling()) {
        if (!child->get_visible()) continue;
        int low = 0, high = 0, ignored = 0;
        child->measure(orientation, -1, low, high, ignored, ignored);
        if (first) natural = high;
        minimum = low;  // the last variant's
        first = false;
    }
}

void FirstFitting::size_allocate_vfunc(int width, int height, int baseline) {
    auto* shown = choose(width);
    for (auto* child = get_first_child(); child; child = child->get_next_sibling()) {
        if (child->get_child_visible() != (child == shown)) child->set_child_visible(child == shown);
        if (child == shown) child->size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
    }
}

WidthCap::WidthCap(int cap, bool clips) : Glib::ObjectBase("VeskWidthCap"), cap_(cap), clips_(clips) {}

Glib::RefPtr<WidthCap> WidthCap::create(int cap, bool clips) {
    return Glib::make_refptr_for_instance(new WidthCap(cap, clips));
}

Gtk::SizeRequestMode WidthCap::get_request_mode_vfunc(const Gtk::Widget&) const {
    return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

void WidthCap::measure_vfunc(const Gtk::Widget& widget, Gtk::Orientation orientation, int forSize, int& minimum,
                             int& natural, int& minimumBaseline, int& naturalBaseline) const {
    minimum = natural = 0;
    minimumBaseline = naturalBaseline = -1;
    Gtk::Widget* child = firstChild(widget);
    if (!child) return;
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        child->measure(orientation, forSize, minimum, natural, minimumBaseline, naturalBaseline);
        minimum = std::min(minimum, cap_);
        natural = std::min(natural, cap_);
        return;
    }
    const int offered = forSize < 0 || forSize > cap_ ? cap_ : forSize;
    child->measure(orientation, offered, minimum, natural, minimumBaseline, naturalBaseline);
}

void WidthCap::allocate_vfunc(const Gtk::Widget& widget, int width, int height, int baseline) {
    Gtk::Widget* child = firstChild(widget);
    if (!child) return;
    if (clips_) {
        int minimum = 0, natural = 0, minimumBaseline = -1, naturalBaseline = -1;
        child->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, minimumBaseline, naturalBaseline);
        width = std::max(width, minimum);
    }
    child->size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
}

WidthFirst::WidthFirst() : Glib::ObjectBase("VeskWidthFirst") {}

Glib::RefPtr<WidthFirst> WidthFirst::create() { return Glib::make_refptr_for_instance(new WidthFirst()); }

Gtk::Widget* WidthFirst::wrap(Gtk::Widget& child) {
    auto* holder = Gtk::make_managed<Fenced>(child);
    holder->set_layout_manager(create());
    return holder;
}

Gtk::SizeRequestMode WidthFirst::get_request_mode_vfunc(const Gtk::Widget&) const {
    return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

void WidthFirst::measure_vfunc(const Gtk::Widget& widget, Gtk::Orientation orientation, int forSize, int& minimum,
                               int& natural, int& minimumBaseline, int& naturalBaseline) const {
    minimum = natural = 0;
    minimumBaseline = naturalBaseline = -1;
    Gtk::Widget* child = firstChild(widget);
    if (!child) return;
    bool across = orientation == Gtk::Orientation::HORIZONTAL;
    child->measure(orientation, across ? -1 : forSize, minimum, natural, minimumBaseline, naturalBaseline);
}

void WidthFirst::allocate_vfunc(const Gtk::Widget& widget, int width, int height, int baseline) {
    if (Gtk::Widget* child = firstChild(widget)) child->size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
}

ShortName::ShortName(const std::string& name, int maxWidth) : label_(name) {
    set_layout_manager(WidthCap::create(maxWidth));
    label_.set_single_line_mode(true);
    label_.set_ellipsize(Pango::EllipsizeMode::MIDDLE);
    label_.set_xalign(0);
    label_.set_parent(*this);
}

void ShortName::setName(const std::string& name) { label_.set_text(name); }

}  // namespace vesk
