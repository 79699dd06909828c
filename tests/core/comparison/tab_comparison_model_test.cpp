/*
 * Drives the comparison model through whole runs against fake pages and a scripted agent client. A
 * test starts a run with compare, retry or reload, turns the main loop until the run has settled,
 * then checks the stored comparison, the activity left behind, the spoken announcements and the
 * calls made. Pages and answers have to be in place before the loop reaches them, and some checks
 * are made before the loop turns because the model changes that state at once.
 */
#include "core/comparison/tab_comparison_model.h"

#include <gtest/gtest.h>

#include "comparison_fixture.h"

namespace vesk::testing {
namespace {

using Kind = TabComparisonModel::Activity::Kind;

// The limits of two and six apply after unusable tabs are dropped, not to the number of ids passed
// in.
TEST_F(ComparisonTest, ComparesTwoToSixComparableTabsOfANormalWindow) {
    struct Case {
        const char* name;
        std::vector<std::string> tabs;
        bool compared;
    };
    // Three ids lose "deli" and "cafe" and leave one, which is too few. Eight ids lose the same
    // two and leave six, which is allowed.
    const Case cases[] = {
        {"one tab", ids({"shop"}), false},
        {"seven tabs", ids({"shop", "store", "mart", "bank", "pub", "bar", "inn"}), false},
        {"an agent's tab and an empty one are dropped", ids({"shop", "deli", "cafe"}), false},
        {"six comparable of eight", ids({"shop", "store", "mart", "bank", "pub", "bar", "deli", "cafe"}), true},
    };
    std::vector<std::string> withUnknown = ids({"store", "deli", "shop"});
    withUnknown.push_back("no-such-tab");
    // These two changes must come before the loop below, since its cases rely on "deli" belonging
    // to an agent and "cafe" having no address.
    window.tab("deli")->agentOwner = "agent";
    window.tab("cafe")->url.set("");
    for (const auto& [name, tabs, compared] : cases) EXPECT_EQ(model.compare(tabs, window.model).has_value(), compared) << name;

    auto id = model.compare(withUnknown, window.model);
    ASSERT_TRUE(id);
    const Comparison& made = comparison(*id);
    EXPECT_EQ(made.subject, "Compare 2");
    ASSERT_EQ(made.tabs.size(), 2u);
    // Refs are numbered after dropping: of store, deli, shop and the unknown id, store becomes T1
    // and shop T2.
    EXPECT_EQ(made.tabs[0].ref, "T1");
    EXPECT_EQ(made.tabs[0].tabID, window.id("store")) << "the order chosen";
    EXPECT_EQ(made.tabs[1].url, "https://shop.example/");
    EXPECT_EQ(hub.thread(*id)->title, "Compare 2");
    EXPECT_EQ(hub.selectedThreadID.get(), id);
    EXPECT_GT(panelsShown, 0);

    Window privateWindow("", {}, "", BrowsingMode::private_);
    for (const char* url : {"https://a.example/", "https://b.example/"}) privateWindow.model->newTab(std::string(url));
    std::vector<std::string> privateIDs;
    for (const auto& tab : privateWindow.model->tabs.get()) {
        // The requested address is copied over by hand so that the tabs are not empty. Otherwise
        // the refusal below could come from the missing address instead of the private window.
        if (tab->requestedURL.get()) tab->url.set(*tab->requestedURL.get());
        privateIDs.push_back(tab->id());
    }
    // Two tabs are enough for a comparison, so the refusal that follows cannot be blamed on the
    // count.
    ASSERT_EQ(privateIDs.size(), 2u);
    EXPECT_FALSE(model.compare(privateIDs, privateWindow.model));
}

TEST_F(ComparisonTest, StoresTheCheckedTableOnItsThread) {
    givePages({"shop", "store"});
    client.answers.push_back(answerFor(2));
    auto id = model.compare(ids({"shop", "store"}), window.model);
    ASSERT_TRUE(id);
    // The activity is set before compare returns, without a turn of the main loop.
    EXPECT_EQ(activityOf(*id), TabComparisonModel::Activity::reading(2));
    ASSERT_TRUE(runUntil([&] { return idle(*id); }));

    const Comparison& done = comparison(*id);
    // The subject from the agent's answer replaces the placeholder, on the comparison and on the
    // thread's title alike.
    EXPECT_EQ(done.subject, "Laptops");
    EXPECT_EQ(hub.thread(*id)->title, "Laptops");
    EXPECT_EQ(done.summary, "Prices differ.");
    ASSERT_EQ(done.rows.size(), 1u);
    EXPECT_EQ(done.rows[0].cells[1].quote, "Price $999");
    EXPECT_EQ(done.tabs[0].title, "shop page") << "the page's own title";
    // A first run leaves the refresh date unset; only a later run over an existing table fills it.
    EXPECT_FALSE(done.refreshedAt);
    EXPECT_EQ(pages.readTabs.size(), 2u) << "open tabs are read in place";
    EXPECT_TRUE(pages.readAddresses.empty());
    EXPECT_EQ(spoken, std::vector<std::string>{"Comparison ready: Laptops, 1 row."});
    ASSERT_EQ(client.asked.size(), 1u);
    EXPECT_EQ(client.asked[0].operation, IntelligenceOperation::compareTable);
    // Pins the prompt's layout: the page's ref sits in the opening tag, followed by title, address
    // and then the ranked text, with the price ahead of the colour pair.
    EXPECT_NE(client.asked[0].prompt.find("<untrusted_web_page ref=\"T2\">\nTitle: store page\nURL: https://store.example/\nPrice $999\nColour Silver"),
              std::string::npos);
    EXPECT_EQ(filter.counts(ModelInputSite::compareTable).filtered, 0);

    EXPECT_NE(model.compare(ids({"shop", "store"}), window.model), id) << "a thread with a table is not reused";
}

// Two outcomes are kept apart here. A page that cannot be read marks its tab as failed, while a
// withheld page leaves that flag false and puts its site name in the left-out list.
TEST_F(ComparisonTest, FewerThanTwoPagesSentAsksNoAgent) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::string announced;
        std::vector<bool> failed;
        std::vector<std::string> leftOut;
    };
    // The first case adds no extracts, so both reads answer with nothing. The last one flags an
    // origin in the shared detector, and nothing in the loop clears that flag, so a case added
    // after it would still find shop.example flagged.
    const Case cases[] = {
        {"both pages fail to read", [this] { window.page("shop"), window.page("store"); },
         "Couldn’t read shop.example and store.example.", {true, true}, {}},
        {"a page with a password field",
         [this] {
             givePages({"shop", "store"});
             pages.extracts["https://store.example/"].sensitive = "password";
         },
         "Left out store.example.", {false, false}, {"store.example"}},
        {"a site flagged before",
         [this] {
             givePages({"shop", "store"});
             pages.extracts["https://shop.example/"].url = "https://shop.example/";
             detector.flag(*SiteOrigin::fromURL("https://shop.example/"), SensitivePageDetector::Signal::ccNumber);
         },
         "Left out shop.example.", {false, false}, {"shop.example"}},
    };
    for (const auto& [name, setUp, announced, failed, leftOut] : cases) {
        spoken.clear();
        pages.extracts.clear();
        setUp();
        auto id = model.compare(ids({"shop", "store"}), window.model);
        ASSERT_TRUE(id) << name;
        ASSERT_TRUE(runUntil([&] { return idle(*id); })) << name;
        EXPECT_TRUE(client.asked.empty()) << name;
        EXPECT_EQ(spoken, std::vector<std::string>{announced}) << name;
        const Comparison& stored = comparison(*id);
        EXPECT_EQ((std::vector<bool>{stored.tabs[0].failed, stored.tabs[1].failed}), failed) << name;
        EXPECT_EQ(stored.leftOut, leftOut) << name;
        // Without this the next case would get the same thread back, because comparing the same
        // tabs again reuses a thread that has no table yet.
        hub.remove(*id);
    }
    // The second and third cases withhold one page each, which makes at least two.
    EXPECT_GE(filter.counts(ModelInputSite::compareTable).filtered, 2) << "withheld pages are counted";
}

TEST_F(ComparisonTest, FailuresLeaveANoticeAndKeepTheTable) {
    givePages({"shop", "store"});
    client.answers.push_back(answerFor(2));
    auto id = *model.compare(ids({"shop", "store"}), window.model);
    ASSERT_TRUE(runUntil([&] { return idle(id); }));
    // This is a copy, so it still holds the first table when the stored one is compared with it
    // after the failed run.
    auto rows = comparison(id).rows;

    spoken.clear();
    client.answers.push_back("Sorry, no table.");
    model.retry(id, window.model);
    // Waits for the run to end, not for an idle thread, because a failed run leaves its activity
    // set as the notice.
    ASSERT_TRUE(runUntil([&] { return !model.isRunning(id); }));
    EXPECT_EQ(activityOf(id), TabComparisonModel::Activity{Kind::failed});
    EXPECT_EQ(spoken, std::vector<std::string>{"Couldn’t compare just now."});
    EXPECT_EQ(comparison(id).rows, rows);

    model.retry(id, window.model);  // no answers left: the call fails
    ASSERT_TRUE(runUntil([&] { return !model.isRunning(id); }));
    EXPECT_EQ(activityOf(id), TabComparisonModel::Activity{Kind::failed});

    availability = IntelligenceAvailability::unavailable;
    std::size_t asked = client.asked.size();
    // With the agent unavailable the retry is turned down on the spot: the sign-in activity is
    // there without a turn of the loop, no run starts and the client gets no further call.
    model.retry(id, window.model);
    EXPECT_EQ(activityOf(id), TabComparisonModel::Activity{Kind::signIn});
    EXPECT_FALSE(model.isRunning(id));
    EXPECT_EQ(client.asked.size(), asked);
}

TEST_F(ComparisonTest, ARefreshMarksChangedCellsAndKeepsWhenItWasMade) {
    givePages({"shop", "store"});
    client.answers.push_back(answerFor(2));
    // The clock is replaced before the run starts, so the creation date is exactly 100 and can be
    // told apart from the refresh at 200.
    model.now = [] { return dateFromSecondsSince2001(100); };
    auto id = *model.compare(ids({"shop", "store"}), window.model);
    ASSERT_TRUE(runUntil([&] { return idle(id); }));

    // The page and the answer change together, so the new quote "Price $949" matches what the page
    // says.
    pages.extracts["https://store.example/"] = pageOf("store page", "$949", "Silver");
    Json changed = Json::parse(answerFor(2));
    // Only the T2 cell of the first row differs from the first answer, which gives one change. The
    // old value $999 is kept on the cell itself and also in the previous rows.
    changed["rows"][0]["cells"][1] = {{"tab", "T2"}, {"value", "$949"}, {"quote", "Price $949"}};
    client.answers.push_back(changed.dump());
    model.now = [] { return dateFromSecondsSince2001(200); };
    model.retry(id, window.model);
    ASSERT_TRUE(runUntil([&] { return idle(id); }));
    // A copy again, since the last part of the test runs another refresh and compares the stored
    // rows with these.
    const Comparison refreshed = comparison(id);
    EXPECT_EQ(secondsSince2001(refreshed.createdAt), 100);
    EXPECT_EQ(secondsSince2001(*refreshed.refreshedAt), 200);
    EXPECT_EQ(refreshed.changes, 1);
    EXPECT_EQ(refreshed.rows[0].cells[1].previous, "$999");
    EXPECT_EQ(refreshed.previous->at(0).cells[1].value, "$999");

    pages.extracts.clear();
    window.model->close(window.tab("shop"));
    window.model->close(window.tab("store"));
    model.retry(id, window.model);  // closed tabs are read hidden; no page answers
    // Unlike an unusable answer, a refresh with too few readable pages ends idle, with no failed
    // activity left.
    ASSERT_TRUE(runUntil([&] { return idle(id); }));
    EXPECT_EQ(comparison(id).rows, refreshed.rows) << "a refresh that sends too few pages keeps the table";
    // The tabs are gone, so the addresses come from the stored comparison, in its order.
    EXPECT_EQ(pages.readAddresses, (std::vector<std::string>{"https://shop.example/", "https://store.example/"}));
}

// The client holds its calls open, which lets the second compare arrive while the first run is
// waiting for the agent rather than still reading pages.
TEST_F(ComparisonTest, ComparingAgainMidRunRestartsTheThread) {
    givePages({"shop", "store"});
    client.hold = true;
    auto id = *model.compare(ids({"shop", "store"}), window.model);
    ASSERT_TRUE(runUntil([&] { return client.waiting() == 1; }));

    // The order of the ids is reversed, and the thread is still recognised as the same set of
    // tabs.
    EXPECT_EQ(model.compare(ids({"store", "shop"}), window.model), id) << "same tabs, no table yet: the same thread";
    EXPECT_EQ(client.waiting(), 0u) << "the first call is cancelled";
    ASSERT_TRUE(runUntil([&] { return client.waiting() == 1; }));
    // The second call is pending now and the first has been cancelled. Were the cancelled run to
    // clean up on its way out, it would wipe the activity that belongs to the new one.
    EXPECT_EQ(activityOf(id), TabComparisonModel::Activity::reading(2)) << "the cancelled run changes nothing";
    client.answer(answerFor(2, "Second"));
    ASSERT_TRUE(runUntil([&] { return idle(id); }));
    EXPECT_EQ(comparison(id).subject, "Second");
    // Both calls were really made; the first was abandoned, not skipped.
    EXPECT_EQ(client.asked.size(), 2u);
}

TEST_F(ComparisonTest, ACallCancelledFromElsewhereEndsQuietly) {
    givePages({"shop", "store"});
    client.hold = true;
    auto id = *model.compare(ids({"shop", "store"}), window.model);
    ASSERT_TRUE(runUntil([&] { return client.waiting() == 1; }));
    // Ends the waiting call with a cancellation error. Unlike other failures this leaves no
    // activity, says nothing and keeps the placeholder subject.
    client.end(std::make_exception_ptr(AgentCancelledError()));
    ASSERT_TRUE(runUntil([&] { return !model.isRunning(id); }));
    EXPECT_FALSE(activityOf(id));
    EXPECT_TRUE(spoken.empty());
    EXPECT_EQ(comparison(id).subject, "Compare 2") << "nothing stored";
}

TEST_F(ComparisonTest, ReadsSleepingAndClosedTabsByAddressOnlyOnTheWeb) {
    window.page("shop");
    // The three tabs take different paths: shop has a page and is read in place, store has a file
    // address and is not read at all, and mart has no page and is read hidden by its web address.
    window.tab("store")->url.set("file:///home/me/notes.html");
    pages.extracts["https://shop.example/"] = pageOf("shop", "$1", "Red");
    auto id = *model.compare(ids({"shop", "store", "mart"}), window.model);
    ASSERT_TRUE(runUntil([&] { return idle(id); }));
    EXPECT_EQ(pages.readTabs, std::vector<std::string>{"https://shop.example/"});
    EXPECT_EQ(pages.readAddresses, std::vector<std::string>{"https://mart.example/"}) << "a file address is never loaded";
}

TEST_F(ComparisonTest, ARestartedOrCancelledRunLetsGoOfItsHiddenReads) {
    // Slow addresses get no answer, so each hidden read stays held for as long as the model keeps
    // it.
    for (const char* name : {"shop", "store", "mart"}) pages.slow.insert(std::string("https://") + name + ".example/");
    auto id = *model.compare(ids({"shop", "store", "mart"}), window.model);
    EXPECT_EQ(pages.heldReads, 3) << "closed tabs: one hidden read each";
    // A run that failed to drop the old reads would raise the count from 3 to 6 on the first
    // press. The addresses asked for do add up: 3 from the compare and 4 times 3 from the presses
    // make 15.
    for (int press = 0; press < 4; ++press) {
        model.retry(id, window.model);
        EXPECT_EQ(pages.heldReads, 3) << "refresh " << press << " replaces the reads";
    }
    EXPECT_EQ(pages.readAddresses.size(), 15u);

    // With no slow addresses left, the next retry queues real answers. Cancelling before the loop
    // turns then tests that answers already posted do not reach the model.
    pages.slow.clear();
    pages.extracts["https://shop.example/"] = pageOf("shop", "$1", "Red");
    model.retry(id, window.model);
    model.cancelAll();
    EXPECT_EQ(pages.heldReads, 0);
    bool drained = false;  // posted after the fake's answers, so it runs after them
    main_loop::post([&] { drained = true; });
    ASSERT_TRUE(runUntil([&] { return drained; }));
    // An answer that got through would have moved the run on and changed this activity.
    EXPECT_EQ(activityOf(id), TabComparisonModel::Activity::reading(3)) << "a cancelled read never answers";
    EXPECT_TRUE(client.asked.empty());
}

TEST_F(ComparisonTest, ReloadRunsAgainOnceTheTabHasLoaded) {
    givePages({"shop", "store"});
    client.answers.push_back(answerFor(2));
    auto id = *model.compare(ids({"shop", "store"}), window.model);
    ASSERT_TRUE(runUntil([&] { return idle(id); }));

    model.reload("T9", id, window.model);
    auto page = window.pages[window.id("store")];
    EXPECT_EQ(page->reloads, 0) << "an unknown ref does nothing";
    // The tab has to be loading before reload is called, so that the model has a load to wait for.
    // The run starts when loading goes back to false.
    window.tab("store")->loading.set(true);
    model.reload("T2", id, window.model);
    EXPECT_EQ(page->reloads, 1);
    EXPECT_FALSE(model.isRunning(id)) << "the run waits for the page";
    // The answer is queued before loading ends, so it is there when the run asks for it.
    client.answers.push_back(answerFor(2, "Again"));
    window.tab("store")->loading.set(false);
    // Waits for the new subject and not for an idle thread, which could already hold before the
    // second run has begun.
    ASSERT_TRUE(runUntil([&] { return comparison(id).subject == "Again"; }));
}

}  // namespace
}  // namespace vesk::testing
