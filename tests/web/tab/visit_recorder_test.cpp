// The visit recorder over a scripted page: which pages it records, once per document and address,
// and that a navigation, a load or a moved address on the way drops the capture.
#include "web/tab/visit_recorder.h"

#include <gtest/gtest.h>

#include "support/testing.h"

namespace vesk::web {
namespace {

struct Visit {
    std::string url;
    std::optional<VisitTransition> transition;
};

// The recorder knows the page just through the callbacks below, which read these fields when they
// are called. A test moves the page by assigning a field. The members are public because the
// tables of cases change them through a Recorder reference.
class Recorder : public ::testing::Test {
public:
    std::string address = "https://example.com/";
    bool loading = false;
    std::uint64_t navigation = 1;
    // The page's answer to a read; none holds it until `answer` is called.
    std::optional<std::string> readsAs = "https://example.com/";
    // The callback of a read that has not been answered. A test empties readsAs to get here,
    // changes the page, then calls this with a page of its choice.
    std::function<void(PageContext)> heldRead;
    int reads = 0;
    std::vector<Visit> visits;
    // Declared after the fields its callbacks read, so they exist before it and are still there
    // while it is destroyed.
    VisitRecorder recorder{{
        .address = [this] { return address; },
        .isLoading = [this] { return loading; },
        .isCurrent = [this](std::uint64_t asked) { return asked == navigation; },
        .read =
            [this](double, std::function<void(PageContext)> done) {
                ++reads;
                if (!readsAs) return void(heldRead = std::move(done));
                done(answer(*readsAs));
            },
        .visited =
            [this](const PageContext& page, std::optional<VisitTransition> transition) {
                visits.push_back({page.url, transition});
            },
    }};

    // Takes the navigation number of this moment, so raising the number afterwards makes the
    // capture an old one.
    VisitRecorder::Moment moment(std::uint64_t document = 1) const { return {document, navigation, false, false}; }
    bool settles() {
        return testing::runUntil([this] { return !visits.empty(); }, 2000);
    }
    // Past the pause a capture waits for, with the read answered at once.
    bool settlesInTime() {
        // Three times the recorder's own delay: a capture that is going to happen has happened by
        // then, so false means that nothing was recorded.
        return testing::runUntil([this] { return !visits.empty(); }, int(3 * VisitRecorder::kDelay.count()));
    }
    static PageContext answer(const std::string& url) {
        PageContext page;
        page.url = url;
        return page;
    }
};

// The arrival belongs to one visit. Recording uses it up, so the new document that is recorded
// later has no transition.
TEST_F(Recorder, RecordsASettledWebPageOnceWithItsArrival) {
    recorder.setArrival(VisitTransition::link);
    recorder.schedule(moment());
    ASSERT_TRUE(settles());
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_EQ(visits[0].url, address);
    EXPECT_EQ(visits[0].transition, VisitTransition::link);
    EXPECT_FALSE(recorder.arrival());

    // The same document and address again records nothing; a new document does.
    recorder.schedule(moment());
    EXPECT_FALSE(testing::runUntil([this] { return visits.size() > 1; }, int(3 * VisitRecorder::kDelay.count())));
    recorder.schedule(moment(2));
    EXPECT_TRUE(testing::runUntil([this] { return visits.size() == 2; }, 2000));
    EXPECT_FALSE(visits[1].transition);
}

// The last flag of the moment marks an agent's tab, and it wins over the arrival that was set
// before.
TEST_F(Recorder, AgentTabsRecordAsAgentVisits) {
    recorder.setArrival(VisitTransition::typed);
    recorder.schedule({1, navigation, false, true});
    ASSERT_TRUE(settles());
    EXPECT_EQ(visits[0].transition, VisitTransition::agent);
}

// The page would answer with the very address it shows, so a mismatch cannot be what stops the
// recording. The count of reads staying at 0 shows that these pages are refused before they are
// asked for anything.
TEST_F(Recorder, SkipsPagesItDoesNotRecord) {
    struct Case {
        const char* name;
        std::string address;
        bool isPrivate;
    };
    const std::vector<Case> cases{
        {"empty", "", false},
        {"file", "file:///tmp/a.html", false},
        {"internal", "about:blank", false},
        {"private", "https://example.com/", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        address = c.address;
        readsAs = c.address;
        recorder.schedule({1, navigation, c.isPrivate, false});
        EXPECT_FALSE(settlesInTime());
        EXPECT_EQ(reads, 0);
    }
}

// A change before the pause ends must prevent the read, so none is counted. A change while the
// read is open cannot prevent it, so one is counted and its answer has to be thrown away.
TEST_F(Recorder, DropsACaptureThePageMovedOnFrom) {
    struct Case {
        const char* name;
        std::function<void(Recorder&)> beforeRead;
        std::function<void(Recorder&)> duringRead;
    };
    const std::vector<Case> cases{
        {"navigated", [](Recorder& r) { ++r.navigation; }, nullptr},
        {"loading", [](Recorder& r) { r.loading = true; }, nullptr},
        {"moved", [](Recorder& r) { r.address = "https://example.com/next"; }, nullptr},
        {"navigated while read", nullptr, [](Recorder& r) { ++r.navigation; }},
        {"moved while read", nullptr, [](Recorder& r) { r.address = "https://example.com/next"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        address = "https://example.com/";
        loading = false;
        // Each read is held from here on, so that the cases with duringRead can change the page
        // between the question and its answer.
        readsAs.reset();
        heldRead = nullptr;
        reads = 0;
        recorder.schedule(moment(navigation));
        if (c.beforeRead) c.beforeRead(*this);
        if (c.duringRead) {
            ASSERT_TRUE(testing::runUntil([this] { return bool(heldRead); }, 2000));
            c.duringRead(*this);
            heldRead(answer("https://example.com/"));
        }
        EXPECT_FALSE(settlesInTime());
        EXPECT_EQ(reads, c.duringRead ? 1 : 0);
    }
}

// The page names its own address in the answer. One that differs from the tab's address belongs to
// another page, so it is read once and not recorded.
TEST_F(Recorder, APageAnsweringForAnotherAddressIsNotRecorded) {
    readsAs = "https://example.com/other";
    recorder.schedule(moment());
    EXPECT_FALSE(settlesInTime());
    EXPECT_EQ(reads, 1);
}

TEST_F(Recorder, ACancelledCaptureNeverReads) {
    recorder.schedule(moment());
    recorder.cancel();
    EXPECT_FALSE(settlesInTime());
    EXPECT_EQ(reads, 0);
}

// An ended recorder's page is going: a read it started and that answers afterwards records nothing.
TEST_F(Recorder, AReadAnsweredAfterTheEndRecordsNothing) {
    readsAs.reset();
    recorder.schedule(moment());
    ASSERT_TRUE(testing::runUntil([this] { return bool(heldRead); }, 2000));
    // The read's callback has already left the recorder and is called after this line, so it has
    // to find the recorder ended by itself.
    recorder.end();
    heldRead(answer(address));
    EXPECT_TRUE(visits.empty());
}

}  // namespace
}  // namespace vesk::web
