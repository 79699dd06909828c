#pragma once
// Holds the day's content and, on a change of day, fades the new content in while it slides a few
// points into place; a still image of the old content fades out moving the same way.

#include <gdkmm/paintable.h>

#include "ui/design/child_sized.h"
#include "ui/design/fade.h"
#include "ui/design/frame_tick.h"

namespace vesk {

class DaySlide : public ChildSized {
public:
    // The spring a change of day moves with: the content sliding in, the list going back to its top.
    static constexpr VeskAnimation kSpring{VeskAnimation::Curve::spring, 0, 0.26, 0.85};

    DaySlide();
    ~DaySlide() override;

    void setChild(Gtk::Widget& child);
    // Keeps showing what shows now, as a picture, until `change` brings the new content in.
    void hold();
    bool holding() const { return holding_; }
    // Starts the change with the offset in points (0: a fade alone).
    void change(double offset, bool reduceMotion);
    bool moving() const;
    double offset() const { return offset_; }
    // The entering content's progress, 0 to 1.
    double progress() const;

protected:
    const Gtk::Widget* sizedBy() const override { return child_; }
    void size_allocate_vfunc(int width, int height, int baseline) override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    void frame();
    void capture();

    Gtk::Widget* child_ = nullptr;
    Glib::RefPtr<Gdk::Paintable> leaving_;
    double offset_ = 0;
    VeskFade fade_{1};
    FrameTick tick_;
    bool holding_ = false;
};

}  // namespace vesk
