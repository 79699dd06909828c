// Widgets whose height follows their width: their widths alone, their heights at the width given,
// no baseline, and what a child asks for.

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "ui/design/height_for_width.h"
#include "ui/design/measuring.h"

namespace vesk::testing {
namespace {

// Ten words ten points wide, set in lines twenty points tall.
class Paragraph : public HeightForWidth {
public:
    // Round numbers, so that each expected height can be worked out by hand without depending on a
    // font.
    static constexpr int kWord = 10, kWords = 10, kLine = 20;

    using HeightForWidth::extentOf;
    using HeightForWidth::measure_vfunc;

protected:
    // The minimum is one word, 10, and the natural width is all ten words on one line, 100.
    Extent widths() const override { return {kWord, kWord * kWords}; }
    // A negative width means none was given and sets all words on one line. Otherwise the words
    // per line are rounded down and the lines up: at 30 there are 3 words a line, (10 + 3 - 1) / 3
    // = 4 lines, 80 tall. The lower bound of 1 keeps a width under 10 from dividing by zero.
    Extent heightsFor(int width) const override {
        const int perLine = width < 0 ? kWords : std::max(1, width / kWord);
        const int lines = (kWords + perLine - 1) / perLine;
        return {lines * kLine, lines * kLine};
    }
};

TEST(HeightForWidth, GivesItsWidthsAloneAndItsHeightsAtTheWidthGiven) {
    Paragraph paragraph;
    EXPECT_EQ(paragraph.get_request_mode(), Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH);
    struct Case {
        Gtk::Orientation orientation;
        int forSize, minimum, natural;
    };
    // A width of 50 holds five words, so two lines and 40; a width of 10 holds one, so ten lines
    // and 200.
    const Case cases[] = {
        {Gtk::Orientation::HORIZONTAL, -1, 10, 100},
        {Gtk::Orientation::HORIZONTAL, 60, 10, 100},  // whatever height is offered
        {Gtk::Orientation::VERTICAL, -1, 20, 20},     // no width: one line
        {Gtk::Orientation::VERTICAL, 100, 20, 20},
        {Gtk::Orientation::VERTICAL, 50, 40, 40},
        {Gtk::Orientation::VERTICAL, 30, 80, 80},
        {Gtk::Orientation::VERTICAL, 10, 200, 200},
    };
    for (const auto& each : cases) {
        auto measured = measure(paragraph, each.orientation, each.forSize);
        const bool across = each.orientation == Gtk::Orientation::HORIZONTAL;
        EXPECT_EQ(measured.minimum, each.minimum) << (across ? "width at " : "height at ") << each.forSize;
        EXPECT_EQ(measured.natural, each.natural) << (across ? "width at " : "height at ") << each.forSize;
    }
}

TEST(HeightForWidth, AsksForNoBaseline) {
    Paragraph paragraph;
    for (auto orientation : {Gtk::Orientation::HORIZONTAL, Gtk::Orientation::VERTICAL}) {
        // A baseline of -1 is GTK's value for none, and it is expected across as well as down.
        auto measured = measureDirectly(paragraph, orientation, 50);
        EXPECT_EQ(measured.minimumBaseline, -1);
        EXPECT_EQ(measured.naturalBaseline, -1);
    }
}

TEST(HeightForWidth, ExtentOfIsWhatTheChildAsksAtTheSizeGiven) {
    Gtk::Box box;
    box.set_size_request(30, 40);
    box.set_margin(5);
    // Margins count on both sides: 30 + 5 + 5 = 40 across, and 40 + 5 + 5 = 50 down.
    EXPECT_EQ(Paragraph::extentOf(box, Gtk::Orientation::HORIZONTAL).minimum, 40);
    EXPECT_EQ(Paragraph::extentOf(box, Gtk::Orientation::VERTICAL).natural, 50);

    Gtk::Label label("several words that wrap onto more lines when the width is narrow");
    label.set_wrap(true);
    // The label's heights depend on the font, so the two are compared with each other and not with
    // fixed numbers.
    const auto wide = Paragraph::extentOf(label, Gtk::Orientation::VERTICAL, 2000);
    const auto narrow = Paragraph::extentOf(label, Gtk::Orientation::VERTICAL, 80);
    EXPECT_GT(narrow.natural, wide.natural);
    // At the same width, extentOf must agree with a plain measurement of the child.
    EXPECT_EQ(narrow.natural, measure(label, Gtk::Orientation::VERTICAL, 80).natural);
}

}  // namespace
}  // namespace vesk::testing
