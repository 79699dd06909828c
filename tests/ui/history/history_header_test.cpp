/*
 * Checks the day header's margins, its find button and the point at which its title shortens.
 * makeHeader builds a header for a narrow or wide layout with the given clearances and shows it in
 * the fixture's window. The finder stands in for the header's host and counts the calls that the
 * button makes. Changes of title and margin are awaited by running the main loop, since they may
 * come after the call.
 */
#include "ui/history/history_header.h"

#include "../threads/threads_fixture.h"
#include "support/widget_tree.h"
#include "ui/history/history_day.h"

namespace vesk {
namespace {

using testing::runUntil;

class HistoryHeaderTest : public testing::ThreadsFixture {
protected:
    // Counts the find button's calls.
    struct Finder : HistoryHeader::Host {
        // Grows over all cases of a test, so each case compares it with the value before its own
        // click.
        int findings = 0;
        void findAPage() override { ++findings; }
    } finder;

    HistoryHeader& makeHeader(bool narrow, HistoryHeader::Clearance clearance = {}) {
        auto* header = Gtk::make_managed<HistoryHeader>(workspace.history(), std::move(clearance), finder);
        // Aligned to the start, the header takes its own width and not the window's 1200.
        header->set_halign(Gtk::Align::START);
        header->build(narrow);
        show(*header, 1200, 200);
        return *header;
    }

    static Gtk::Button* findButton(HistoryHeader& header) {
        for (auto* each : testing::all<Gtk::Button>(header))
            if (each->get_tooltip_text() == "Find a page you remember") return each;
        return nullptr;
    }

    // The header's natural width with the day's full title, its end margin aside.
    static int fullWidth(HistoryHeader& header) {
        // The measured minimum includes the margins, so the end margin is taken off here; the
        // start margin stays in.
        int minimum = 0, natural = 0, ignored = 0;
        header.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
        return minimum - header.get_margin_end();
    }
};

TEST_F(HistoryHeaderTest, ItKeepsClearOfTheWindowsButtonsAndOffersTheFindButtonWhereTheDayStandsAlone) {
    struct Case {
        bool narrow;
        double leading, trailing;
        int start, end;
    };
    // The end margin is the plain one plus the trailing clearance: 24 + 90 = 114, or 16 + 90 = 106
    // when narrow. A leading clearance of 70 gives 82, while one of 4 leaves the narrow margin at
    // 20.
    const Case cases[] = {
        {false, 0, 0, 32, 24},
        {true, 0, 0, 20, 16},
        {false, 70, 90, 82, 114},
        {true, 4, 90, 20, 106},
    };
    for (auto [narrow, leading, trailing, start, end] : cases) {
        SCOPED_TRACE(::testing::Message() << narrow << " " << leading << " " << trailing);
        auto& header = makeHeader(narrow, {[leading] { return leading; }, [trailing] { return trailing; }});
        EXPECT_EQ(header.get_margin_start(), start);
        EXPECT_EQ(header.get_margin_end(), end);
        EXPECT_EQ(header.trailingClearance(), trailing);
        ASSERT_TRUE(header.navigator());
        EXPECT_FALSE(header.navigator()->compact()) << "the full title until it does not fit";
        Gtk::Button* find = findButton(header);
        ASSERT_EQ(find != nullptr, narrow);
        if (!find) continue;
        int before = finder.findings;
        find->activate();
        EXPECT_TRUE(runUntil([&] { return finder.findings == before + 1; }));
    }
}

TEST_F(HistoryHeaderTest, TheNavigatorShortensWhereTheFullHeaderDoesNotFit) {
    auto& header = makeHeader(false, {nullptr, [] { return 90.0; }});
    int full = fullWidth(header);
    ASSERT_GT(full, 0);
    // Between the full header with the wide end margin and with the window's buttons beside it.
    int between = full + 24 + 45;
    struct Case {
        const char* name;
        int dayWidth;
        bool besideRecall;
        bool compact;
        int end;
    };
    // One header goes through the cases in this order, so the third shows that a shortened title
    // grows back.
    const Case cases[] = {
        {"room to spare", full + 400, false, false, 114},
        {"far too narrow", full / 2, false, true, 114},
        {"room again", full + 400, false, false, 114},
        {"the window's buttons over the day", between, false, true, 114},
        {"the window's buttons over the find-a-page column", between, true, false, 24},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        header.fit(each.dayWidth, each.besideRecall);
        EXPECT_TRUE(runUntil(
            [&] { return header.navigator()->compact() == each.compact && header.get_margin_end() == each.end; }));
        EXPECT_EQ(header.navigator()->titleText() == "Today", each.compact);
    }
}

}  // namespace
}  // namespace vesk
