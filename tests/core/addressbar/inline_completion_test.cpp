/*
 * Covers the text that completes what is typed in the address field. AddressHistoryIndex completes
 * a site's name until a path is begun and a whole address after that, and InlineCompletion::make
 * turns to bookmarks and then tabs when history has nothing. A result holds the missing suffix and
 * the address to open.
 */
#include <gtest/gtest.h>

#include "core/addressbar/address_history_index.h"

namespace vesk {
namespace {

// One fixed time for rows and index keeps age out of the scores, leaving count and transition to
// decide.
const Date kEpoch = dateFromUnixSeconds(1'800'000'000);

AddressIndexRow row(const std::string& url, std::optional<VisitTransition> transition, std::int64_t count = 1) {
    return AddressIndexRow{url, "", kEpoch, kEpoch, count, transition};
}

std::optional<InlineCompletion> complete(const AddressHistoryIndex& index, const std::string& typed) {
    return index.inlineCompletion(typed);
}

TEST(InlineCompletionSites, WhichSitesQualify) {
    // One typed visit qualifies a site, and so do two separate linked pages. A single linked page
    // doesn't, even with 9 visits.
    AddressHistoryIndex index({row("https://typed.test/page", VisitTransition::typed),
                               row("https://linked.test/", VisitTransition::link, 9),
                               row("https://twice.test/a", VisitTransition::link), row("https://twice.test/b", VisitTransition::link)},
                              kEpoch);
    index.add(row("https://linked.test/", VisitTransition::link), true);  // revisits fold into one record
    EXPECT_EQ(complete(index, "typ"), (InlineCompletion{"ed.test", "https://typed.test/"}));
    EXPECT_EQ(complete(index, "lin"), std::nullopt);
    EXPECT_EQ(complete(index, "twi"), (InlineCompletion{"ce.test", "https://twice.test/"}));
    EXPECT_EQ(complete(index, "typed.test"), std::nullopt);  // nothing left to complete
    EXPECT_EQ(complete(index, "HTTPS://www.TYP"), (InlineCompletion{"ed.test", "https://typed.test/"}));
    for (std::string refused : {"typ ed", "/typ", "?typ", "", "http://"}) EXPECT_EQ(complete(index, refused), std::nullopt) << refused;
}

TEST(InlineCompletionSites, HigherScoreThenShorterName) {
    AddressHistoryIndex index({row("https://aa.test/", VisitTransition::typed), row("https://ab.test/", VisitTransition::typed),
                               row("https://ab.test/x", VisitTransition::link)},
                              kEpoch);
    // ab.test has a linked page on top of its typed one and so scores higher; the names are
    // equally long.
    EXPECT_EQ(complete(index, "a")->suffix, "b.test");
    AddressHistoryIndex tie({row("https://abc.test/", VisitTransition::typed), row("https://ab.test/", VisitTransition::typed)}, kEpoch);
    // With equal scores the shorter name wins, although abc.test was given first.
    EXPECT_EQ(complete(tie, "a")->suffix, "b.test");
}

TEST(InlineCompletionAddresses, OnlyTypedAddressesInTheirOwnCase) {
    AddressHistoryIndex index({row("https://docs.test/Guide/Intro", VisitTransition::typed),
                               row("https://docs.test/guide/linked", VisitTransition::link),
                               row("https://docs.test/\u0130stanbul", VisitTransition::typed)},
                              kEpoch);
    // Matching ignores case, but the suffix keeps the stored spelling: "g" is continued with
    // "uide/Intro".
    EXPECT_EQ(complete(index, "docs.test/g"), (InlineCompletion{"uide/Intro", "https://docs.test/Guide/Intro"}));
    EXPECT_EQ(complete(index, "docs.test/guide/l"), std::nullopt);
    // Lower-casing "\u0130" adds a character: such a display never completes.
    EXPECT_EQ(complete(index, "docs.test/i"), std::nullopt);
    index.hide("https://docs.test/Guide/Intro");
    EXPECT_EQ(complete(index, "docs.test/g"), std::nullopt);
    // Hiding one page leaves the site complete, as its other pages still count.
    EXPECT_EQ(complete(index, "doc"), (InlineCompletion{"s.test", "https://docs.test/"}));
}

TEST(InlineCompletionAddresses, HiddenSitesLoseTheirCounts) {
    AddressHistoryIndex index({row("https://gone.test/", VisitTransition::typed)}, kEpoch);
    EXPECT_TRUE(complete(index, "go"));
    index.hide("https://gone.test/");
    EXPECT_EQ(complete(index, "go"), std::nullopt);
}

TEST(InlineCompletionFallback, BookmarksBeforeTabs) {
    AddressHistoryIndex empty({}, kEpoch);
    std::vector<std::string> bookmarks = {"ftp://files.test/", "https://www.kernel.org/doc/html", "https://kern.test/docs/Api"};
    std::vector<std::string> tabs = {"https://kernel.org.tab.test/", "https://tabonly.test/path/x"};
    EXPECT_EQ(InlineCompletion::make("ker", empty, bookmarks, tabs), (InlineCompletion{"nel.org", "https://www.kernel.org/"}));
    EXPECT_EQ(InlineCompletion::make("tabo", empty, bookmarks, tabs), (InlineCompletion{"nly.test", "https://tabonly.test/"}));
    EXPECT_EQ(InlineCompletion::make("kern.test/d", empty, bookmarks, tabs),
              (InlineCompletion{"ocs/Api", "https://kern.test/docs/Api"}));
    // Tabs offer their site alone, never a path, unlike the bookmark above.
    EXPECT_EQ(InlineCompletion::make("tabonly.test/p", empty, bookmarks, tabs), std::nullopt);
    AddressHistoryIndex history({row("https://kernel.example/", VisitTransition::typed)}, kEpoch);
    // A match in history comes before the bookmark for kernel.org.
    EXPECT_EQ(InlineCompletion::make("ker", history, bookmarks, tabs)->url, "https://kernel.example/");
}

}  // namespace
}  // namespace vesk
