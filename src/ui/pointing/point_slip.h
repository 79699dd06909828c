#pragma once
// The slip shown in place of the composer note while pointing: the instruction and, once an
// element is picked, the running count "N of 3".

#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "core/base/published.h"
#include "core/pointing/point_picker.h"

namespace vesk {

class PointSlip : public Gtk::Box {
public:
    PointSlip(PointPicker& picker, double width);
    ~PointSlip() override;

    static constexpr const char* instruction = "Click what you mean. Shift-click adds more. Esc returns.";
    static constexpr const char* spokenInstruction = "Click what you mean. Shift-click adds more. Escape returns.";
    const Gtk::Label& countLabel() const { return *count_; }

private:
    void showCount();

    PointPicker& picker_;
    Gtk::Label* count_ = nullptr;
    std::vector<sigc::connection> links_;
};

}  // namespace vesk
