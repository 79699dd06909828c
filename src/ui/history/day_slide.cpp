/*
 * Draws a change of content as a cross-fade, with the old content reduced to a still picture and
 * the new one live in child_. An optional hold() takes the picture early, so the caller can alter
 * the child unseen; change() then restarts fade_, and a tick calls frame() until it rests.
 * Allocation and drawing both read the fade's level at the current time.
 */
#include "ui/history/day_slide.h"

#include <algorithm>

#include <gtk/gtk.h>
#include <gtkmm/snapshot.h>

namespace vesk {

DaySlide::DaySlide() { set_overflow(Gtk::Overflow::HIDDEN); }

DaySlide::~DaySlide() {
    // The tick's callback uses `this`, so it stops first.
    tick_.stop();
    if (child_ && child_->get_parent() == this) child_->unparent();
}

void DaySlide::setChild(Gtk::Widget& child) {
    child_ = &child;
    child.set_parent(*this);
}

void DaySlide::capture() {
    // Dropped before the checks, so an unmapped or empty child leaves no older picture behind.
    leaving_.reset();
    if (!get_mapped() || child_->get_width() <= 0) return;
    GdkPaintable* live = gtk_widget_paintable_new(child_->gobj());
    leaving_ = Glib::wrap(gdk_paintable_get_current_image(live));
    g_object_unref(live);
}

void DaySlide::hold() {
    // A second hold keeps the first picture.
    if (!child_ || holding_) return;
    capture();
    holding_ = true;
    queue_draw();
}

void DaySlide::change(double offset, bool reduceMotion) {
    if (!child_) return;
    // What showed stays as a picture while it leaves.
    if (!holding_) capture();
    // Cleared before frame(), as snapshot_vfunc() draws nothing but the picture while holding.
    holding_ = false;
    offset_ = offset;
    fade_ = VeskFade(0);
    fade_.set(1, VeskMotion::chosen(kSpring, reduceMotion), VeskFade::now());
    whileMoving(*this, tick_, fade_, [this] { frame(); });
    frame();
}

bool DaySlide::moving() const { return fade_.moving(VeskFade::now()); }

double DaySlide::progress() const { return std::clamp(fade_.level(VeskFade::now()), 0.0, 1.0); }

void DaySlide::frame() {
    if (!moving()) leaving_.reset();
    queue_allocate();
    queue_draw();
}

void DaySlide::size_allocate_vfunc(int width, int height, int baseline) {
    if (!child_) return;
    // Springs overshoot; the entering content comes from the offset towards 0.
    graphene_point_t shift = {static_cast<float>(offset_ * (1 - fade_.level(VeskFade::now()))), 0};
    // With an offset of 24, level 0.25 puts the child at 18 and an overshoot of 1.05 at -1.2.
    gtk_widget_allocate(child_->gobj(), width, height, baseline, gsk_transform_translate(nullptr, &shift));
}

void DaySlide::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    if (!child_) return;
    if (holding_) {
        if (leaving_) gdk_paintable_snapshot(leaving_->gobj(), snapshot->gobj(), get_width(), get_height());
        return;
    }
    // Clamped, unlike the position, because an overshoot is no valid opacity.
    double shown = progress();
    if (leaving_ && shown < 1) {
        GtkSnapshot* raw = snapshot->gobj();
        graphene_point_t shift = {static_cast<float>(offset_ * shown), 0};
        gtk_snapshot_save(raw);
        gtk_snapshot_push_opacity(raw, 1 - shown);
        gtk_snapshot_translate(raw, &shift);
        gdk_paintable_snapshot(leaving_->gobj(), raw, get_width(), get_height());
        gtk_snapshot_pop(raw);
        gtk_snapshot_restore(raw);
    }
    if (shown >= 1) {
        snapshot_child(*child_, snapshot);
        return;
    }
    snapshot->push_opacity(shown);
    snapshot_child(*child_, snapshot);
    snapshot->pop();
}

}  // namespace vesk
