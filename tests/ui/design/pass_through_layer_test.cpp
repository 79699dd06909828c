// A layer over other views: no room of its own, the pointer through to what lies under it, and
// still to the children it places.

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include "support/testing.h"
#include "ui/design/children.h"
#include "ui/design/measuring.h"
#include "ui/design/pass_through_layer.h"

namespace vesk::testing {
namespace {

// Places one button at (10, 10), 60 by 30.
class Layer : public PassThroughLayer {
public:
    Layer() { held.set_parent(*this); }

    Gtk::Button held{"held"};

protected:
    void size_allocate_vfunc(int, int, int) override { held.size_allocate(Gtk::Allocation(10, 10, 60, 30), -1); }

private:
    children::Teardown teardown_{*this};
};

// The button `picked` is, or lies in.
Gtk::Button* buttonOf(Gtk::Widget* picked) {
    while (picked && !dynamic_cast<Gtk::Button*>(picked)) picked = picked->get_parent();
    return dynamic_cast<Gtk::Button*>(picked);
}

TEST(PassThroughLayer, AsksForNoRoomAndLetsThePointerThroughButToItsChildren) {
    Gtk::Button under{"under"};
    auto* layer = Gtk::make_managed<Layer>();
    for (auto orientation : {Gtk::Orientation::HORIZONTAL, Gtk::Orientation::VERTICAL}) {
        EXPECT_EQ(measure(*layer, orientation, 300).natural, 0);
        EXPECT_EQ(measure(*layer, orientation).minimum, 0);
    }

    Gtk::Overlay overlay;
    overlay.set_child(under);
    overlay.add_overlay(*layer);
    Gtk::Window window;
    window.set_default_size(200, 120);
    window.set_child(overlay);
    window.present();
    ASSERT_TRUE(runUntil([&] { return layer->get_width() == 200 && layer->held.get_width() > 0; }));

    EXPECT_EQ(buttonOf(overlay.pick(30, 20, Gtk::PickFlags::DEFAULT)), &layer->held);
    EXPECT_EQ(buttonOf(overlay.pick(150, 80, Gtk::PickFlags::DEFAULT)), &under);
    window.unset_child();
}

}  // namespace
}  // namespace vesk::testing
