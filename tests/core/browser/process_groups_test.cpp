#include "core/browser/process_groups.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace vesk {
namespace {

// Pages and sessions are told apart by address only.
int groupSlots[2 + 8];
const void* const here = &groupSlots[0];
const void* const elsewhere = &groupSlots[1];
const void* member(int index) { return &groupSlots[2 + index]; }

TEST(ProcessGroups, SitesAreRegistrableDomainsOfWebAddresses) {
    struct Case {
        const char* address;
        std::optional<std::string> site;
    };
    for (const auto& [address, site] : std::initializer_list<Case>{
             {"https://www.example.com/a", "example.com"},
             {"http://mail.Example.COM:8080/", "example.com"},
             {"https://a.github.io/", "a.github.io"},
             {"https://news.bbc.co.uk/", "bbc.co.uk"},
             {"http://127.0.0.1:4000/?page=1", "127.0.0.1"},
             {"http://localhost:4000/", "localhost"},
             {"file:///tmp/a.html", std::nullopt},
             {"about:blank", std::nullopt},
             {"data:text/html,hi", std::nullopt},
             {"", std::nullopt},
         }) {
        EXPECT_EQ(ProcessGroups::siteOf(address), site) << address;
    }
}

TEST(ProcessGroups, PagesOfOneSiteSessionAndModeShareUpToTheLimit) {
    ProcessGroups groups(3);
    groups.add(member(0), here, false, "https://www.example.com/", nullptr);
    // Until its load begins, a page is no partner: one made beside it would wait for it.
    EXPECT_EQ(groups.partnerFor(here, false, "https://example.com/"), nullptr);
    EXPECT_TRUE(groups.waitsForPartner(here, false, "https://example.com/"));
    groups.began(member(0));
    EXPECT_FALSE(groups.waitsForPartner(here, false, "https://example.com/"));
    struct Case {
        const void* here;
        bool isPrivate;
        const char* address;
        bool shares;
    };
    for (const auto& [caseHere, isPrivate, address, shares] : std::initializer_list<Case>{
             {here, false, "https://mail.example.com/inbox", true},
             {here, false, "http://example.com/", true},
             {here, false, "https://example.org/", false},
             {here, false, "https://example.com.evil.test/", false},
             {here, true, "https://www.example.com/", false},
             {elsewhere, false, "https://www.example.com/", false},
             {here, false, "file:///www.example.com", false},
         }) {
        EXPECT_EQ(groups.partnerFor(caseHere, isPrivate, address), shares ? member(0) : nullptr) << address;
    }

    // Two more fill the group; the next starts one of its own, which the one after joins.
    for (int i = 1; i <= 3; ++i) {
        const void* partner = groups.partnerFor(here, false, "https://example.com/");
        groups.add(member(i), here, false, "https://example.com/", partner);
        groups.began(member(i));
    }
    EXPECT_EQ(groups.sharing(member(0)), (std::vector<const void*>{member(0), member(1), member(2)}));
    EXPECT_EQ(groups.sharing(member(3)), (std::vector<const void*>{member(3)}));
    EXPECT_EQ(groups.partnerFor(here, false, "https://example.com/"), member(3));

    // A page closed leaves room; the group goes with its last page.
    groups.remove(member(0));
    EXPECT_EQ(groups.partnerFor(here, false, "https://example.com/"), member(1));
    groups.remove(member(1));
    groups.remove(member(2));
    EXPECT_TRUE(groups.sharing(member(1)).empty());
    EXPECT_EQ(groups.partnerFor(here, false, "https://example.com/"), member(3));
}

TEST(ProcessGroups, APageThatShowsAnotherSiteOrOpensAPageClosesItsGroup) {
    struct Case {
        const char* what;
        const char* showed;  // nullptr: the page opened one of its own
        bool open;
        size_t stay;  // pages left in the first group
    };
    for (const auto& [what, showed, open, stay] : std::initializer_list<Case>{
             {"same site", "https://other.example.com/", true, 2},
             {"blank", "about:blank", true, 2},
             {"another site", "https://example.org/", false, 1},
             {"a file", "file:///tmp/a.html", false, 1},
             {"opened a page", nullptr, false, 2},
         }) {
        ProcessGroups groups;
        groups.add(member(0), here, false, "https://example.com/", nullptr);
        groups.began(member(0));
        groups.add(member(1), here, false, "https://example.com/", member(0));
        showed ? groups.showed(member(1), showed) : groups.opened(member(1));
        EXPECT_EQ(groups.partnerFor(here, false, "https://example.com/") != nullptr, open) << what;
        EXPECT_EQ(groups.sharing(member(0)).size(), stay) << what;
        // A page that left shares with none, not even pages of the site it went to.
        if (showed && !open) {
            EXPECT_EQ(groups.partnerFor(here, false, showed), nullptr) << what;
        }
    }
}

// A sleeping page may end its process only when no other page can be in it.
TEST(ProcessGroups, APageRunsAloneOnlyWhenNoOtherPageCanShareItsProcess) {
    struct Case {
        const char* what;
        std::function<void(ProcessGroups&)> then;  // after member 0 alone, or member 1 beside it
        bool second;                               // member 1 was made beside member 0
        bool alone0, alone1;
    };
    const std::string site = "https://example.com/";
    for (const auto& [what, then, second, alone0, alone1] : std::initializer_list<Case>{
             {"alone", [](ProcessGroups&) {}, false, true, false},
             {"beside another", [](ProcessGroups&) {}, true, false, false},
             {"the other went", [](ProcessGroups& g) { g.remove(member(1)); }, true, true, false},
             {"opened a page", [](ProcessGroups& g) { g.opened(member(0)); }, false, false, false},
             {"alone, showed another site", [](ProcessGroups& g) { g.showed(member(0), "https://example.org/"); },
              false, true, false},
             {"the other left for another site", [](ProcessGroups& g) { g.showed(member(1), "https://example.org/"); },
              true, false, false},
             {"gone", [](ProcessGroups& g) { g.remove(member(0)); }, false, false, false},
         }) {
        ProcessGroups groups;
        groups.add(member(0), here, false, site, nullptr);
        groups.began(member(0));
        if (second) groups.add(member(1), here, false, site, member(0));
        then(groups);
        EXPECT_EQ(groups.runsAlone(member(0)), alone0) << what;
        EXPECT_EQ(groups.runsAlone(member(1)), alone1) << what;
    }
}

TEST(ProcessGroups, APageWithoutASiteSharesWithNobody) {
    ProcessGroups groups;
    groups.add(member(0), here, false, "", nullptr);
    groups.add(member(1), here, false, "about:blank", nullptr);
    groups.began(member(0));
    groups.showed(member(0), "https://example.com/");
    EXPECT_FALSE(groups.waitsForPartner(here, false, "https://example.com/"));
    EXPECT_EQ(groups.partnerFor(here, false, "https://example.com/"), nullptr);
    EXPECT_EQ(groups.sharing(member(1)), (std::vector<const void*>{member(1)}));
}

// A page made ahead of its load may start its process, one group at a time: the next group waits
// until a page of that one begins loading or it goes.
TEST(ProcessGroups, OneGroupAtATimeStartsItsProcessAheadOfItsLoads) {
    ProcessGroups groups(2);
    EXPECT_TRUE(groups.mayStartAhead());
    groups.add(member(0), here, false, "https://example.com/", nullptr);
    groups.startedAhead(member(0));
    EXPECT_FALSE(groups.waitsForPartner(here, false, "https://example.com/"));
    EXPECT_EQ(groups.partnerFor(here, false, "https://example.com/"), member(0)) << "its process runs";
    EXPECT_FALSE(groups.mayStartAhead());
    groups.add(member(1), here, false, "https://example.com/", member(0));
    EXPECT_EQ(groups.sharing(member(0)), (std::vector<const void*>{member(0), member(1)}));

    // The next group and one of another site wait; a page of the first that begins loading frees them.
    groups.add(member(2), here, false, "https://example.com/", nullptr);
    groups.add(member(3), here, false, "https://example.org/", nullptr);
    EXPECT_FALSE(groups.mayStartAhead());
    EXPECT_TRUE(groups.waitsForPartner(here, false, "https://example.com/"));
    groups.began(member(1));
    EXPECT_TRUE(groups.mayStartAhead());

    // A group started ahead that goes before its loads frees them too.
    groups.startedAhead(member(3));
    EXPECT_FALSE(groups.mayStartAhead());
    EXPECT_EQ(groups.partnerFor(here, false, "https://example.org/"), member(3));
    groups.remove(member(3));
    EXPECT_TRUE(groups.mayStartAhead());
    EXPECT_EQ(groups.partnerFor(here, false, "https://example.org/"), nullptr);
}

// A group's first load goes alone: the pages beside it wait until it is answered, it ends, or it
// leaves the group, and are told once.
TEST(ProcessGroups, PagesBesideAGroupsFirstLoadWaitForItsAnswer) {
    struct Case {
        const char* what;
        void (*end)(ProcessGroups&);
    };
    for (const auto& [what, end] : std::initializer_list<Case>{
             {"answered", [](ProcessGroups& groups) { groups.answered(member(0)); }},
             {"closed", [](ProcessGroups& groups) { groups.remove(member(0)); }},
             {"went to another site", [](ProcessGroups& groups) { groups.showed(member(0), "https://example.org/"); }},
         }) {
        ProcessGroups groups;
        int told = 0;
        auto telling = groups.whenAnswered([&told] { ++told; });
        groups.add(member(0), here, false, "https://example.com/", nullptr);
        groups.add(member(1), here, false, "https://example.com/", nullptr);
        groups.add(member(2), elsewhere, false, "https://example.com/", nullptr);
        EXPECT_FALSE(groups.waitsForFirstAnswer(member(0))) << what << ": nothing asked yet";
        groups.began(member(0));
        groups.add(member(3), here, false, "https://example.com/", member(0));
        groups.add(member(4), here, false, "https://example.com/", member(0));
        groups.began(member(3));
        EXPECT_FALSE(groups.waitsForFirstAnswer(member(0))) << what << ": the first load itself";
        EXPECT_TRUE(groups.waitsForFirstAnswer(member(3))) << what << ": asked after the first";
        EXPECT_TRUE(groups.waitsForFirstAnswer(member(4))) << what;
        EXPECT_FALSE(groups.waitsForFirstAnswer(member(2))) << what << ": another session's group";
        // An answer of a later page is not the first's.
        groups.answered(member(3));
        EXPECT_TRUE(groups.waitsForFirstAnswer(member(4))) << what;
        EXPECT_EQ(told, 0) << what;

        end(groups);
        EXPECT_FALSE(groups.waitsForFirstAnswer(member(3))) << what;
        EXPECT_FALSE(groups.waitsForFirstAnswer(member(4))) << what;
        EXPECT_EQ(told, 1) << what;
        groups.answered(member(0));
        groups.began(member(4));
        EXPECT_FALSE(groups.waitsForFirstAnswer(member(4))) << what << ": later loads wait for nothing";
        EXPECT_EQ(told, 1) << what;
        telling.disconnect();
    }
}

}  // namespace
}  // namespace vesk
