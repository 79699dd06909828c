// The bookmarks bar's entries and how many fit.

#include <map>

#include <gtest/gtest.h>

#include "core/bookmarks/bar_entry.h"

namespace vesk {
namespace {

Bookmark mark(const std::string& id, std::optional<std::string> folder) {
    return {id, id, "https://" + id + ".example/", std::move(folder), std::nullopt};
}

// Each title is as wide as its number of bytes times 10, plus a fraction that rounds up.
double measure(const std::string& title) { return title.size() * 10 - 0.5; }

std::vector<std::string> idsOf(const std::vector<BarEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.id());
    return out;
}

TEST(BarEntry, TopLevelBookmarksThenTopLevelFolders) {
    BookmarkCollection c;
    c.folders = {"Later"};
    c.bookmarks = {mark("w", "Work \u203A Reports"), mark("a", std::nullopt), mark("r", "Reading"), mark("s", " \u203A "),
                   mark("b", std::nullopt)};
    auto entries = BarEntry::entries(c);
    EXPECT_EQ(idsOf(entries), (std::vector<std::string>{"a", "s", "b", "folder:Work", "folder:Reading", "folder:Later"}));
    EXPECT_EQ(entries[3].title(), "Work");
    EXPECT_EQ(entries[0].width(measure), 10 + 36);
    EXPECT_EQ(entries[3].width(measure), 40 + 48);
    BarEntry longTitle{Bookmark{"id", std::string(200, 'x'), "u", std::nullopt, std::nullopt}};
    EXPECT_EQ(longTitle.width(measure), BarEntry::titleLimit + 36);

    // Where a file placed them: a folder before the first bookmark, another after "s"; a separator is not shown.
    c.places = {{false, "Reading", std::nullopt, std::nullopt, std::nullopt},
                {true, std::nullopt, "a", std::nullopt, std::nullopt},
                {false, "Later", "s", std::nullopt, std::nullopt}};
    EXPECT_EQ(idsOf(BarEntry::entries(c)),
              (std::vector<std::string>{"folder:Reading", "a", "s", "folder:Later", "b", "folder:Work"}));
}

TEST(BarEntry, FittingKeepsRoomForTheOverflowWhileMoreFollow) {
    // Widths 46, 56 and 66 (titles of one, two and three letters): 46 + 2 + 56 + 2 + 66 = 172.
    std::vector<BarEntry> three{{mark("a", std::nullopt)}, {mark("bb", std::nullopt)}, {mark("ccc", std::nullopt)}};
    struct Case {
        double width;
        std::size_t fit;
    };
    const Case cases[] = {
        {172, 3},  // the sums meet the width exactly: all fit
        {171, 2},  // one point less: the last moves to the overflow
        {134, 2},  // 104 fits in 134 - 30 while the third follows
        {133, 1},  // room for the overflow (28 + 2) pushes the second out
        {76, 1},
        {75, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(BarEntry::fitting(three, c.width, 2, 28, measure), c.fit) << c.width;
    EXPECT_EQ(BarEntry::fitting({}, 10, 2, 28, measure), 0u);
    std::vector<BarEntry> wide{{Bookmark{"id", std::string(200, 'x'), "u", std::nullopt, std::nullopt}}};
    EXPECT_EQ(BarEntry::fitting(wide, 150, 2, 28, measure), 0u) << "one entry wider than the bar goes to the overflow";
}

}  // namespace
}  // namespace vesk
