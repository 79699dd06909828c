// Seals drawn in a window: pigment, state marks, size rules.

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include "support/rendering.h"
#include "support/testing.h"
#include "ui/design/design_system.h"
#include "ui/design/seal_view.h"

namespace vesk::testing {
namespace {

TEST(SealView, SizeRules) {
    struct Case {
        double side, radius, one, two;
    };
    for (const Case& c : std::vector<Case>{{14, 4, 8.5, 7.5}, {28, 7.5, 15.5, 14}, {36, 9.5, 19, 17}, {20, 5.4, 11, 9.6}}) {
        EXPECT_DOUBLE_EQ(seal_view::cornerRadius(c.side), c.radius) << c.side;
        EXPECT_DOUBLE_EQ(seal_view::monogramSize(c.side, 0), c.one) << c.side;
        EXPECT_DOUBLE_EQ(seal_view::monogramSize(c.side, 1), c.one) << c.side;
        EXPECT_DOUBLE_EQ(seal_view::monogramSize(c.side, 2), c.two) << c.side;
    }
}

TEST(SealView, DrawsPigmentDotAndBadges) {
    DesignSystem::shared();
    Gtk::Window window;
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 16);
    row->set_margin(16);
    auto* plain = Gtk::make_managed<Seal>(SealPigment::madder, seal_view::Options{.monogram = "At", .size = 28});
    auto* calling = Gtk::make_managed<Seal>(SealPigment::cerulean,
                                            seal_view::Options{.monogram = "B", .size = 28, .state = SealState::needsYou});
    auto* done = Gtk::make_managed<Seal>(SealPigment::rawUmber,
                                         seal_view::Options{.monogram = "C", .size = 28, .state = SealState::done});
    auto* failed = Gtk::make_managed<Seal>(SealPigment::rawUmber,
                                           seal_view::Options{.monogram = "D", .size = 28, .state = SealState::failed});
    for (auto* seal : {plain, calling, done, failed}) row->append(*seal);
    window.set_child(*row);
    window.present();
    ASSERT_TRUE(runUntil([&] { return failed->get_mapped() && failed->get_width() == 28; }));
    spin(100);
    auto pixel = [](Gtk::Widget& widget, int x, int y) { return render(widget).premultiplied(x, y); };
    EXPECT_EQ(pixel(*plain, 4, 22), premultiplied(seal_pigment::rgba(SealPigment::madder))) << "pigment below the sheen";
    EXPECT_EQ(pixel(*calling, 26, 2), premultiplied(vesk_color::value(VeskColor::Token::needsYou, {})));
    EXPECT_EQ(pixel(*done, 26, 23), premultiplied(VeskRGBA::hex(0x2F8A60)));
    EXPECT_EQ(pixel(*failed, 23, 26), premultiplied(VeskRGBA::hex(0xB83A4B)));
    render(*row, screenshotPath("seals.png"));
}

}  // namespace
}  // namespace vesk::testing
