// The "Pages you read" popover on its own over the real composer model, under a stand-in for the
// note's reading chip: its rows follow the offer, it shows only where it can, and opened from the
// keyboard it holds the focus and gives it back.
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "composer_fixture.h"
#include "support/testing.h"
#include "support/widget_tree.h"
#include "ui/composer/reading_popover.h"

namespace vesk {
namespace {

using testing::runUntil;

// The note as the popover sees it: a chip to show under, while there is one.
struct ChipNote : ReadingPopover::Host {
    virtual ~ChipNote() = default;
    Gtk::Widget* chip = nullptr;
    Gtk::Widget* readingChip() const override { return chip; }
    void placePopover(Gtk::Popover& popover, Gtk::Widget* anchor, double) override {
        // Points at the anchor's bottom edge, so the anchor must not be null here.
        popover.set_pointing_to(Gdk::Rectangle(0, anchor->get_height(), 1, 1));
    }
};

class ReadingPopoverTest : public ComposerFixture {
protected:
    NoteStandIn note;
    ChipNote host;
    std::unique_ptr<ReadingPopover> reading;
    ReadingPage first{"P1", "https://example.com/a", "A page", now(), 120, 0, std::nullopt};
    ReadingPage second{"P2", "https://example.com/b", "Another page", now(), 60, 0, std::nullopt};

    void SetUp() override {
        ComposerFixture::SetUp();
        host.chip = &note.chip;
        // Autohide is left alone, unlike in a fixture that closes the popover by a watch of its
        // own: here the popover sets it by the way it was opened.
        reading = std::make_unique<ReadingPopover>(host, composer(), note.popover());
        note.show(600, 400);
    }

    void TearDown() override { reading->release(); }

    void offer(std::vector<ReadingPage> pages) {
        // Replaces all chips of the composer with one reading chip. The popover's rows are brought
        // up to date by followOffer() or on showing.
        composer().setChips({ComposerChip::reading(ReadingOffer{std::move(pages), "today", std::nullopt}, false)});
    }

    // Looks the buttons up afresh on each call. Rows change with the offer, so a pointer from an
    // earlier call should not be kept across followOffer().
    std::vector<Gtk::Button*> leaveButtons() {
        std::vector<Gtk::Button*> found;
        for (auto* button : testing::all<Gtk::Button>(reading->popover()))
            if (button->has_css_class("leave")) found.push_back(button);
        return found;
    }
};

TEST_F(ReadingPopoverTest, APageLeftOutLosesItsRowAndTheLastTakesThePopover) {
    offer({first, second});
    reading->followOffer();
    reading->show(true, false);
    ASSERT_TRUE(runUntil([&] { return reading->shown() && leaveButtons().size() == 2; }));
    EXPECT_TRUE(testing::showsLabel(reading->popover(), "A page"));

    // Counts the pages in the model, not the rows, and gives 0 once the chip itself is gone.
    auto pages = [&] {
        auto offered = composer().readingChip();
        return offered ? offered->as<ReadingOffer>()->pages.size() : 0u;
    };
    leaveButtons()[0]->activate();
    // Waits for the model to lose the page before the popover is told to follow. Following sooner
    // would build the rows from the old offer of two.
    ASSERT_TRUE(runUntil([&] { return pages() == 1; }));
    reading->followOffer();
    // Read without waiting: the rows are already right when followOffer() returns.
    ASSERT_EQ(leaveButtons().size(), 1u) << "a row less for the page left out";
    EXPECT_TRUE(reading->shown());
    EXPECT_FALSE(testing::showsLabel(reading->popover(), "A page"));
    EXPECT_TRUE(testing::showsLabel(reading->popover(), "Another page"));

    leaveButtons()[0]->activate();
    // Leaving out the last page removes the whole chip instead of keeping an offer with no pages,
    // and that is what closes the popover.
    ASSERT_TRUE(runUntil([&] { return !composer().readingChip(); }));
    reading->followOffer();
    EXPECT_TRUE(runUntil([&] { return !reading->shown(); })) << "it goes with the chip";
}

TEST_F(ReadingPopoverTest, ItShowsOnlyUnderItsChipWithAnOfferAndThePickerClosed) {
    struct Case {
        const char* what;
        bool offered, chipShown, pickerOpen, shows;
    };
    // The first case meets all three conditions; each of the others takes away exactly one, so a
    // failure names the condition that was missed.
    const Case cases[] = {
        {"all there", true, true, false, true},
        {"nothing offered", false, true, false, false},
        {"no chip in the header", true, false, false, false},
        {"the picker open", true, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.offered) offer({first});
        else composer().setChips({});
        host.chip = c.chipShown ? &note.chip : nullptr;
        composer().pickerOpen.set(c.pickerOpen);
        reading->show(true, false);
        if (c.shows) {
            EXPECT_TRUE(runUntil([&] { return reading->shown(); }));
        } else {
            EXPECT_FALSE(reading->shown());
        }
        // open() tells what was asked for and shown() what is on screen, so the two differ in the
        // three cases that cannot show.
        EXPECT_TRUE(reading->open()) << "still wanted: it shows once it can";
        // Takes the wish back before the next case changes the chip, the offer or the picker; a
        // wish left standing could show the popover by itself.
        reading->show(false, false);
        ASSERT_TRUE(runUntil([&] { return !reading->shown(); }));
    }
}

TEST_F(ReadingPopoverTest, OpenedFromTheKeyboardItHoldsTheFocusAndGivesItBackOnClosing) {
    offer({first, second});
    // Keyboard comes first on purpose of the check on autohide: the same popover is then opened on
    // hover and must have it switched off again.
    for (bool keyboard : {true, false}) {
        SCOPED_TRACE(keyboard ? "from the keyboard" : "on hover");
        if (keyboard) reading->openFromChip();
        else reading->show(true, false);
        ASSERT_TRUE(runUntil([&] { return reading->shown(); }));
        EXPECT_EQ(reading->popover().get_autohide(), keyboard)
            << "only a popover holding the keys closes on a click out";
        if (keyboard) {
            EXPECT_TRUE(runUntil([&] { return leaveButtons().front()->has_focus(); })) << "on its first page";
        }
        // The request is a running number, so only the difference counts: 1 when the popover held
        // the keys, 0 on hover, where the text never lost them.
        auto requests = composer().focusRequest.get();
        // Closes the GTK popover directly, as a dismissal by the user would, and not through
        // show(false). The reading popover has to notice this by itself.
        reading->popover().popdown();
        ASSERT_TRUE(runUntil([&] { return !reading->shown(); }));
        EXPECT_EQ(composer().focusRequest.get() - requests, keyboard ? 1 : 0) << "the keys go back to the text";
        if (keyboard) {
            // After such a closing the wish is gone too, so it does not come back at the next
            // change of the offer.
            EXPECT_FALSE(reading->open());
        }
    }
}

}  // namespace
}  // namespace vesk
