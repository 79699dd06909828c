// Widgets of a length of their own, on a plain widget or a live view: the same length at every
// size offered, no baseline.

#include <gtest/gtest.h>

#include "ui/design/fixed_size.h"
#include "ui/design/live_view.h"

namespace vesk::testing {
namespace {

// 30 wide and 12 tall.
template <typename Base>
class Mark : public FixedSizeOf<Base> {
public:
    void measureDirectly(Gtk::Orientation orientation, int& minimumBaseline, int& naturalBaseline) const {
        int minimum = 0, natural = 0;
        this->measure_vfunc(orientation, -1, minimum, natural, minimumBaseline, naturalBaseline);
    }

protected:
    int length(Gtk::Orientation orientation) const override {
        return orientation == Gtk::Orientation::HORIZONTAL ? 30 : 12;
    }
};

template <typename Base>
void expectFixedLengths(Mark<Base>& mark) {
    for (int forSize : {-1, 5, 400}) {
        int minimum = 0, natural = 0, minimumBaseline = 0, naturalBaseline = 0;
        mark.measure(Gtk::Orientation::HORIZONTAL, forSize, minimum, natural, minimumBaseline, naturalBaseline);
        EXPECT_EQ(minimum, 30) << forSize;
        EXPECT_EQ(natural, 30) << forSize;
        mark.measure(Gtk::Orientation::VERTICAL, forSize, minimum, natural, minimumBaseline, naturalBaseline);
        EXPECT_EQ(minimum, 12) << forSize;
        EXPECT_EQ(natural, 12) << forSize;
    }
    for (auto orientation : {Gtk::Orientation::HORIZONTAL, Gtk::Orientation::VERTICAL}) {
        int minimumBaseline = 7, naturalBaseline = 7;
        mark.measureDirectly(orientation, minimumBaseline, naturalBaseline);
        EXPECT_EQ(minimumBaseline, -1);
        EXPECT_EQ(naturalBaseline, -1);
    }
}

TEST(FixedSize, AsksForItsLengthsWhateverItIsOfferedWithoutABaseline) {
    Mark<Gtk::Widget> plain;
    expectFixedLengths(plain);
    Mark<VeskLiveView> live;
    expectFixedLengths(live);
}

}  // namespace
}  // namespace vesk::testing
