// Widgets of a length of their own, on a plain widget or a live view: the same length at every
// size offered, no baseline.

#include <gtest/gtest.h>

#include "ui/design/fixed_size.h"
#include "ui/design/live_view.h"
#include "ui/design/measuring.h"

namespace vesk::testing {
namespace {

// 30 wide and 12 tall.
template <typename Base>
class Mark : public FixedSizeOf<Base> {
public:
    using FixedSizeOf<Base>::measure_vfunc;

protected:
    int length(Gtk::Orientation orientation) const override {
        return orientation == Gtk::Orientation::HORIZONTAL ? 30 : 12;
    }
};

template <typename Base>
void expectFixedLengths(Mark<Base>& mark) {
    for (int forSize : {-1, 5, 400}) {
        auto across = measure(mark, Gtk::Orientation::HORIZONTAL, forSize);
        EXPECT_EQ(across.minimum, 30) << forSize;
        EXPECT_EQ(across.natural, 30) << forSize;
        auto down = measure(mark, Gtk::Orientation::VERTICAL, forSize);
        EXPECT_EQ(down.minimum, 12) << forSize;
        EXPECT_EQ(down.natural, 12) << forSize;
    }
    for (auto orientation : {Gtk::Orientation::HORIZONTAL, Gtk::Orientation::VERTICAL}) {
        auto measured = measureDirectly(mark, orientation);
        EXPECT_EQ(measured.minimumBaseline, -1);
        EXPECT_EQ(measured.naturalBaseline, -1);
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
