#include "ui/history/lazy_row.h"

#include <algorithm>

#include <gtk/gtk.h>

namespace vesk {

LazyRow::LazyRow() { set_overflow(Gtk::Overflow::VISIBLE); }

LazyRow::~LazyRow() { drop(); }

void LazyRow::bind(std::string key, Build build, int height, Measured measured, bool now) {
    drop();
    key_ = std::move(key);
    build_ = std::move(build);
    measured_ = std::move(measured);
    standIn_ = height;
    // The row's controls take the focus; the list's own item holder is never a stop of its own.
    // The holders a list makes before it is in a window are told so by its view, at once. Others
    // made while the list is not shown are told once their rows have controls: each change of
    // focusability is announced to assistive technologies. A shown list's holder is told as it is
    // bound, before its row is built and laid out: a change of focusability lays the holder out again.
    if (auto* holder = get_parent(); holder && holder->get_parent() && holder->get_parent()->get_mapped())
        unfocusHolder();
    if (now) place(build_());
    queue_resize();
}

void LazyRow::build() {
    if (!content_ && build_) place(build_());
}

void LazyRow::place(Gtk::Widget* content) {
    content_ = content;
    settled_ = !content_;
    if (!content_) return;
    content_->set_parent(*this);
    unfocusHolder();
}

void LazyRow::unfocusHolder() {
    if (auto* holder = get_parent(); holder && holder->get_focusable()) holder->set_focusable(false);
}

void LazyRow::unbind() {
    drop();
    build_ = nullptr;
    measured_ = nullptr;
    key_.clear();
}

void LazyRow::drop() {
    // GTK drops a widget's tick callbacks with the widget.
    tick_.stop();
    if (!content_) return;
    content_->unparent();
    content_ = nullptr;
}

void LazyRow::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                            int& naturalBaseline) const {
    ChildSized::measure_vfunc(orientation, forSize, minimum, natural, minimumBaseline, naturalBaseline);
    // Until its content is built, the height it was bound with stands in.
    if (!content_ && orientation == Gtk::Orientation::VERTICAL) minimum = natural = standIn_;
}

bool LazyRow::inSight(int height) {
    // The nearest list above: its children sit where they show, scrolled.
    Gtk::Widget* list = get_parent();
    while (list && !GTK_IS_LIST_VIEW(list->gobj())) list = list->get_parent();
    if (!list) return true;
    double x = 0, y = 0;
    if (!translate_coordinates(*list, 0, 0, x, y)) return true;
    return y + height > -kReach && y < list->get_height() + kReach;
}

void LazyRow::size_allocate_vfunc(int width, int height, int baseline) {
    if (!content_ && build_ && width > 0 && inSight(height)) {
        place(build_());
    }
    if (!content_) return;
    int minimum = 0, natural = 0, ignored = 0;
    content_->measure(Gtk::Orientation::VERTICAL, width, minimum, natural, ignored, ignored);
    content_->size_allocate({0, 0, width, std::max(height, minimum)}, baseline);
    if (measured_) measured_(key_, natural);
    if (settled_ || height == natural || height == minimum) return;
    // Placed at the stand-in height: laid out again at its own, within this frame where GTK
    // allows, else on the next.
    settled_ = true;
    queue_resize();
    if (!tick_.running()) {
        tick_.start(*this, [this](const Glib::RefPtr<Gdk::FrameClock>&) {
            tick_.stop();
            queue_resize();
            return false;
        });
    }
}

namespace {

void collectStops(Gtk::Widget& widget, std::vector<Gtk::Widget*>& stops) {
    // A popover or menu attached to a control stands apart from the row.
    if (GTK_IS_NATIVE(widget.gobj())) return;
    if (!widget.get_visible() || !widget.get_child_visible() || !widget.get_sensitive() || !widget.get_can_focus())
        return;
    if (widget.get_focusable()) stops.push_back(&widget);
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) collectStops(*child, stops);
}

}  // namespace

std::vector<Gtk::Widget*> LazyRow::focusStops() {
    if (!content_ && build_) place(build_());
    std::vector<Gtk::Widget*> stops;
    if (content_) collectStops(*content_, stops);
    return stops;
}

bool LazyRow::focusStop(bool first) {
    auto stops = focusStops();
    if (stops.empty()) return false;
    return first ? stops.front()->grab_focus() : stops.back()->grab_focus();
}

void LazyRow::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    if (content_) snapshot_child(*content_, snapshot);
}

}  // namespace vesk
