// A widget sized by the one child it shows: nothing without one, else the child's sizes,
// baselines and request mode.

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "ui/design/child_sized.h"
#include "ui/design/measuring.h"

namespace vesk::testing {
namespace {

class Frame : public ChildSized {
public:
    ~Frame() override { show(nullptr); }
    void show(Gtk::Widget* child) {
        if (child_) child_->unparent();
        child_ = child;
        if (child_) child_->set_parent(*this);
        queue_resize();
    }

protected:
    const Gtk::Widget* sizedBy() const override { return child_; }

private:
    Gtk::Widget* child_ = nullptr;
};

TEST(ChildSized, AsksForNothingWithoutAChild) {
    Frame frame;
    EXPECT_EQ(frame.get_request_mode(), Gtk::SizeRequestMode::CONSTANT_SIZE);
    for (auto orientation : {Gtk::Orientation::HORIZONTAL, Gtk::Orientation::VERTICAL}) {
        auto measured = measure(frame, orientation);
        EXPECT_EQ(measured.minimum, 0);
        EXPECT_EQ(measured.natural, 0);
        EXPECT_EQ(measured.minimumBaseline, -1);
        EXPECT_EQ(measured.naturalBaseline, -1);
    }
}

TEST(ChildSized, AsksWhatItsChildAsksInTheChildsMode) {
    Frame frame;
    auto* box = Gtk::make_managed<Gtk::Box>();
    box->set_size_request(30, 40);
    frame.show(box);
    EXPECT_EQ(measure(frame, Gtk::Orientation::HORIZONTAL).natural, 30);
    EXPECT_EQ(measure(frame, Gtk::Orientation::VERTICAL).minimum, 40);

    // A wrapping label trades height for width and has a baseline: both pass through.
    auto* label = Gtk::make_managed<Gtk::Label>("several words that wrap onto more lines when the width is narrow");
    label->set_wrap(true);
    frame.show(label);
    EXPECT_EQ(frame.get_request_mode(), Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH);
    for (int width : {80, 2000}) {
        const auto own = measure(*label, Gtk::Orientation::VERTICAL, width);
        const auto framed = measure(frame, Gtk::Orientation::VERTICAL, width);
        EXPECT_EQ(framed.natural, own.natural) << width;
        EXPECT_EQ(framed.naturalBaseline, own.naturalBaseline) << width;
        EXPECT_GE(framed.naturalBaseline, 0) << width;
    }
    EXPECT_GT(measure(frame, Gtk::Orientation::VERTICAL, 80).natural,
              measure(frame, Gtk::Orientation::VERTICAL, 2000).natural);
}

}  // namespace
}  // namespace vesk::testing
