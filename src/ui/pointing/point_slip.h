#pragma once
// The slip shown in place of the composer note while pointing: the instruction and, once an
// element is picked, the running count "N of 3".

#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/pointing/point_picker.h"
#include "ui/design/children.h"
#include "ui/design/fade.h"
#include "ui/design/frame_tick.h"

namespace vesk {

// A number whose digits roll when it changes: the old figure leaves upwards and the new one comes
// in from below when counting up (the other way when counting down).
class RollingNumber : public Gtk::Widget {
public:
    RollingNumber();

    // Shows `value`; rolls from the shown one unless `animate` is false or motion is reduced.
    void set(int value, bool animate);
    int value() const { return value_; }
    bool rolling() const { return roll_.moving(VeskFade::now()); }

private:
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

    Gtk::Label* shown_ = nullptr;
    Gtk::Label* leaving_ = nullptr;
    int value_ = 0;
    int direction_ = 1;
    VeskFade roll_{1};
    FrameTick tick_;
    children::Teardown teardown_{*this, [this] {
                                     tick_.stop();
                                     children::unparentAll(*this);
                                     shown_ = leaving_ = nullptr;
                                 }};
};

class PointSlip : public Gtk::Box {
public:
    PointSlip(PointPicker& picker, double width);

    static constexpr const char* instruction = "Click what you mean. Shift-click adds more. Esc returns.";
    static constexpr const char* spokenInstruction = "Click what you mean. Shift-click adds more. Escape returns.";
    // The count as shown, "2 of 3", or empty before the first pick.
    const Gtk::Widget& countView() const { return *count_; }
    std::string countText() const;
    const RollingNumber& countNumber() const { return *number_; }

private:
    void showCount();

    PointPicker& picker_;
    Gtk::Box* count_ = nullptr;
    RollingNumber* number_ = nullptr;
    Subscriptions links_;
    children::Teardown teardown_{*this, [this] { links_.cut(); }};
};

}  // namespace vesk
