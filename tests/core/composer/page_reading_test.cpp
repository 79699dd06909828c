// The reading offer among the note's chips: where it goes, when it goes away, and the pages the user
// took out staying out.
#include "core/composer/page_reading.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

// Pages differ only in what is made from their id, so the cases can compare ids alone. The visit
// lies 20 minutes before `at`.
ReadingPage page(const std::string& id, Date at) {
    return ReadingPage{id, "https://" + id + ".example/", id, at - std::chrono::minutes(20), 120, 0.8, std::nullopt};
}

TEST(PageReadingOffer, GoesFirstAmongTheChipsAndKeepsOnlyWhatStillFits) {
    Date at = *parseISO8601("2026-03-01T09:30:00Z");
    Calendar calendar = Calendar::current();
    ComposerChip pageChip = ComposerChip::page("https://docs.example/", "Docs");
    // Holds a page named "old", which no case finds, so "old" in a result can only have come from
    // the chip already there.
    ReadingOffer earlier{{page("old", at)}, "", std::nullopt};
    ComposerChip unattached = ComposerChip::reading(earlier, false);
    ComposerChip attached = ComposerChip::reading(earlier, true);
    struct Case {
        const char* name;
        std::vector<ComposerChip> chips;
        std::vector<std::string> found;
        std::set<std::string> removed;
        std::vector<std::string> offered;  // the offer's pages, empty when there is no offer
        bool offerAttached = false;
        // Counts the page chip too: one page chip and one offer make 2, and a replaced offer
        // leaves the count at 2 rather than 3.
        std::size_t count;  // chips after
    };
    const Case cases[] = {
        {"a new offer comes before the page chip", {pageChip}, {"a", "b"}, {}, {"a", "b"}, false, 2},
        {"pages the user took out stay out", {pageChip}, {"a", "b"}, {"a"}, {"b"}, false, 2},
        {"nothing left to offer adds nothing", {pageChip}, {"a"}, {"a"}, {}, false, 1},
        {"a newer search replaces the offer", {unattached, pageChip}, {"c"}, {}, {"c"}, false, 2},
        {"an unattached offer of nothing goes", {unattached, pageChip}, {}, {}, {}, false, 1},
        {"an attached offer stays when nothing is found", {attached, pageChip}, {}, {}, {"old"}, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ReadingPage> found;
        for (const auto& id : c.found) found.push_back(page(id, at));
        auto list = PageReading::offered(c.chips, found, c.removed, at, calendar);
        EXPECT_EQ(list.size(), c.count);
        auto offer = PageReading::chipIn(list);
        // Must come before the offer is dereferenced below. It also ends the whole test on a
        // mismatch, so later cases don't run.
        ASSERT_EQ(offer.has_value(), !c.offered.empty());
        if (!offer) continue;
        EXPECT_TRUE(list.front().is<ReadingOffer>()) << "the offer leads";
        EXPECT_EQ(offer->attached, c.offerAttached);
        std::vector<std::string> ids;
        // Comparing the ids in order pins the page order as well: finding a and b with a taken out
        // must give exactly b.
        for (const auto& each : offer->as<ReadingOffer>()->pages) ids.push_back(each.id);
        EXPECT_EQ(ids, c.offered);
    }
}

}  // namespace
}  // namespace vesk
