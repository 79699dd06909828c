// The card of an opened element chip on its own over the real composer model, under a stand-in for
// the note's chips: it follows the open element, and watches the window for a click outside only
// while it shows. Clicks go through xdotool.
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "composer_fixture.h"
#include "support/testing.h"
#include "support/xdotool.h"
#include "ui/composer/element_popover.h"

namespace vesk {
namespace {

using testing::runUntil;

// The note as the card sees it: a chip for one element.
struct ChipNote : ElementPopover::Host {
    virtual ~ChipNote() = default;
    std::string elementID;
    Gtk::Widget* chip = nullptr;
    Gtk::Widget* placedUnder = nullptr;
    // Only the one known element has a chip. Asking for "E2" gives null, which is how a test opens
    // an element that has nothing to show under.
    Gtk::Widget* elementChip(const std::string& id) const override { return id == elementID ? chip : nullptr; }
    void placePopover(Gtk::Popover& popover, Gtk::Widget* anchor, double) override {
        // Keeps the anchor for the test to compare, then points the card at a fixed spot, so its
        // place does not depend on the chip's size.
        placedUnder = anchor;
        popover.set_pointing_to(Gdk::Rectangle(0, 30, 1, 1));
    }
};

class ElementPopoverTest : public ComposerFixture {
protected:
    NoteStandIn note;
    ChipNote host;
    // Declared after the note and the host, so it is destroyed before both.
    std::unique_ptr<ElementPopover> card;
    PointedElement element;

    void SetUp() override {
        ComposerFixture::SetUp();
        element.id = "E1";
        element.pageURL = "https://example.com/";
        element.tag = "button";
        element.text = "Export";
        composer().setChips({ComposerChip::element(element)});
        host.elementID = element.id;
        host.chip = &note.chip;
        auto popover = note.popover();
        // An autohide popover closes itself on a click outside. With that off, the closing seen in
        // these tests has to come from the card's own watch on the window.
        popover->set_autohide(false);
        card = std::make_unique<ElementPopover>(
            host, composer(), ElementPopoverServices{services().inputFilter, services().draftsDirectory},
            std::move(popover));
        note.show(700, 500);
    }

    // The first test has already released the card when this runs, so release() has to bear a
    // second call.
    void TearDown() override { card->release(); }

    void open(std::optional<std::string> id) {
        // The model is set first because follow() takes the open element from it.
        composer().openElementID.set(std::move(id));
        card->follow();
    }

    Gtk::Window& window() { return note.shown->window; }
    unsigned windowControllers() { return window().observe_controllers()->get_n_items(); }
};

TEST_F(ElementPopoverTest, ItShowsTheOpenElementUnderItsChipAndWatchesTheWindowOnlyMeanwhile) {
    // Counted before anything opens, since the window may have controllers of its own. The later
    // counts are compared with this one.
    const unsigned alone = windowControllers();
    struct Case {
        const char* what;
        std::optional<std::string> open;
        bool shows;
    };
    // The order matters, as each case starts from the state the last one left. "Opened again"
    // finds the card already up and must still count one watch, not two.
    const Case cases[] = {
        {"its element open", "E1", true},           {"opened again", "E1", true},   {"none open", std::nullopt, false},
        {"an element without a chip", "E2", false}, {"open once more", "E1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared so that the anchor of an earlier case cannot pass for this one; even a card that
        // is already up must be placed again.
        host.placedUnder = nullptr;
        open(c.open);
        EXPECT_TRUE(runUntil([&] { return card->popover().get_visible() == c.shows; }));
        EXPECT_EQ(windowControllers(), alone + (c.shows ? 1 : 0)) << "one watch on the window while it shows";
        if (c.shows) {
            EXPECT_EQ(host.placedUnder, &note.chip) << "under the element's own chip";
        }
    }
    card->release();
    EXPECT_EQ(windowControllers(), alone) << "released, it leaves the window as it found it";
}

TEST_F(ElementPopoverTest, AClickElsewhereInTheWindowClosesTheCardButOneOnItsChipDoesNot) {
    ASSERT_TRUE(testing::waitUntilViewable(window()));
    open("E1");
    ASSERT_TRUE(runUntil([&] { return card->popover().get_mapped(); }));
    auto* content = card->popover().get_child();
    ASSERT_NE(content, nullptr);
    // The click below is aimed from the content's width, which is 0 until it has been laid out.
    ASSERT_TRUE(runUntil([&] { return content->get_width() > 0; }));

    // Just above the card, where its chip is: the chip's own click toggles it.
    double x = 0, y = 0;
    // Half way along the card and 20 above its content, turned into window coordinates because the
    // pointer is moved relative to the window.
    ASSERT_TRUE(content->translate_coordinates(window(), content->get_width() / 2.0, -20, x, y));
    testing::xdotoolLive(window(), "mousemove --window %1 " + std::to_string(static_cast<int>(x)) + " " +
                                       std::to_string(static_cast<int>(y)) + " click 1");
    // The next check expects no change, which would also hold if the click had not arrived yet. So
    // the input and the work it sets off are let through first.
    EXPECT_TRUE(testing::inputHandled());
    EXPECT_TRUE(testing::runUntilIdle());
    EXPECT_EQ(composer().openElementID.get(), std::optional<std::string>("E1")) << "a click on its chip keeps it";

    // Near the bottom right corner of the 700 by 500 window, away from card and chip. The model's
    // open element must be cleared by the click itself, as nothing calls follow() here.
    testing::xdotoolLive(window(), "mousemove --window %1 690 490 click 1");
    EXPECT_TRUE(runUntil([&] { return !composer().openElementID.get(); })) << "a click elsewhere closes it";
}

}  // namespace
}  // namespace vesk
