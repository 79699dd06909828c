/*
 * Exercises the ways work reaches the main loop and how it is called off: posts from threads,
 * soon, queue results, timers and one-shot answers. Such work runs only when the loop turns, so
 * runUntil waits for the wanted effect and spin then gives an unwanted second run time to show.
 * Published needs no turn, since its observers have been called by the time set returns.
 * Generation schedules nothing and only tells newer requests from older ones.
 */
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>
#include <sigc++/adaptors/track_obj.h>
#include <sigc++/trackable.h>

#include "core/base/async.h"
#include "core/base/lifetime.h"
#include "core/base/main_loop.h"
#include "core/base/next_turn.h"
#include "core/base/published.h"
#include "core/base/serial_queue.h"
#include "core/base/timer.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::runUntil;

TEST(MainLoop, PostsFromOtherThreadsRunOnMainInOrder) {
    std::vector<int> seen;
    // Atomic because a failing run would write it from a thread other than main. The list beside
    // it has no lock and relies on the posts running on main.
    std::atomic<bool> wrongThread{false};
    std::thread poster([&] {
        for (int i = 0; i < 1000; ++i)
            main_loop::post([&, i] {
                if (!main_loop::isMainThread()) wrongThread = true;
                seen.push_back(i);
            });
    });
    // After the join all 1000 posts have been made, though none needs to have run yet. They run
    // while runUntil turns the loop.
    poster.join();
    ASSERT_TRUE(runUntil([&] { return seen.size() == 1000; }));
    EXPECT_FALSE(wrongThread);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(seen[i], i);
}

// Frames that run back to back keep a redraw-priority source ready on every turn.
TEST(MainLoop, SoonRunsWhileFramesRunBackToBackAndCancels) {
    // An endless source at priority 120 starves whatever is less urgent, so soon must be at least
    // as urgent for its work to run here.
    guint frames = g_idle_add_full(G_PRIORITY_HIGH_IDLE + 20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; },
                                   nullptr, nullptr);
    int ran = 0, cancelledRan = 0, goneRan = 0;
    main_loop::soon([&] { ++ran; });
    sigc::connection cancelled = main_loop::soon([&] { ++cancelledRan; });
    cancelled.disconnect();
    // Work tracking an object that is gone by its turn does not run.
    auto owner = std::make_unique<sigc::trackable>();
    // track_obj ties the callback to the owner, whose destruction empties it. The lambda itself
    // does not use the owner, so without this tie it would still run.
    main_loop::soon(sigc::track_obj([&] { ++goneRan; }, *owner));
    owner.reset();
    EXPECT_TRUE(runUntil([&] { return ran == 1; }, 2000));
    testing::spin(20);
    g_source_remove(frames);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(cancelledRan, 0);
    EXPECT_EQ(goneRan, 0);
}

TEST(SoonOnce, AsksBeforeItsTurnRunOnceAndAnAskWhileRunningRunsAgain) {
    Lifetime owner;
    main_loop::SoonOnce once;
    std::vector<int> ran;
    // The first ask decides what runs. A second one made before that turn is dropped, not queued
    // and not swapped in, so the list holds 1 and no 2.
    once.ask(owner, [&] { ran.push_back(1); });
    once.ask(owner, [&] { ran.push_back(2); });
    ASSERT_TRUE(runUntil([&] { return !ran.empty(); }, 2000));
    testing::spin(20);
    EXPECT_EQ(ran, std::vector<int>{1});

    once.ask(owner, [&] {
        ran.push_back(3);
        // The pending mark must be cleared before the work starts. If it were cleared afterwards,
        // this ask would be dropped like the second one above and the list would end at 3.
        once.ask(owner, [&] { ran.push_back(4); });
    });
    EXPECT_TRUE(runUntil([&] { return ran.size() == 3; }, 2000));
    EXPECT_EQ(ran, (std::vector<int>{1, 3, 4}));
}

TEST(SoonOnce, NothingRunsOnceTheOwnerOrTheOnceHasEnded) {
    int ran = 0;
    Lifetime endedOwner;
    main_loop::SoonOnce ofEndedOwner;
    ofEndedOwner.ask(endedOwner, [&] { ++ran; });
    endedOwner.end();

    Lifetime owner;
    auto gone = std::make_unique<main_loop::SoonOnce>();
    gone->ask(owner, [&] { ++ran; });
    // Destroying the SoonOnce calls off its pending work even though the owner lives on. The first
    // case is the reverse, an ended owner with a living SoonOnce.
    gone.reset();

    bool later = false;
    // Proof that the loop has turned since the asks were made; without it a count of 0 could mean
    // that nothing had had its chance yet.
    main_loop::soon([&] { later = true; });
    ASSERT_TRUE(runUntil([&] { return later; }, 2000));
    testing::spin(20);
    EXPECT_EQ(ran, 0);
}

TEST(SerialQueue, RunsJobsInOrderAndFlushWaitsForThem) {
    SerialQueue queue("Vesk.test.queue");
    std::vector<int> order;
    for (int i = 0; i < 100; ++i) queue.async([&order, i] { order.push_back(i); });
    // Blocks until the earlier jobs are done. Only then may this thread read the list, which the
    // jobs fill without a lock.
    queue.flush();
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
}

TEST(SerialQueue, DeliversResultsOnTheMainLoop) {
    SerialQueue queue("Vesk.test.result");
    int result = 0;
    bool onMain = false;
    // The first function runs on the queue, and its return value is handed to the second on the
    // main loop. The result starts at 0, so any other value shows that it has arrived.
    queue.async([] { return 42; },
                [&](int value) {
                    result = value;
                    onMain = main_loop::isMainThread();
                });
    ASSERT_TRUE(runUntil([&] { return result != 0; }));
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(onMain);
}

TEST(Published, EmitsOnlyOnChange) {
    Published<int> value(1);
    int changes = 0;
    auto connection = value.observe([&] { ++changes; });
    // Setting the value it already holds is silent. Only the set to 2 and the update to 3 count,
    // which gives 2 changes.
    value.set(1);
    value.set(2);
    value.update([](int& v) { v = 3; });
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(value.get(), 3);
}

TEST(Published, ObserveAllCallsForAChangeOfAnyUntilCut) {
    Published<int> number(1);
    Published<std::string> word("a");
    Published<bool> flag(false);
    int calls = 0;
    Subscriptions links;
    // One callback serves three values of different types, and the returned connections go into
    // one holder. Changes are not merged, so three changes give three calls, and one cut ends all
    // the links.
    links += observeAll([&] { ++calls; }, number, word, flag);
    number.set(1);
    EXPECT_EQ(calls, 0);
    number.set(2);
    word.set("b");
    flag.set(true);
    EXPECT_EQ(calls, 3);
    links.cut();
    number.set(3);
    word.set("c");
    flag.set(false);
    EXPECT_EQ(calls, 3);
}

TEST(OwnedTimer, FiresOnceAndCancelsWithItsOwner) {
    int fired = 0;
    {
        OwnedTimer timer;
        timer.once(std::chrono::milliseconds(10), [&] { ++fired; });
        ASSERT_TRUE(runUntil([&] { return fired == 1; }));
        EXPECT_FALSE(timer.isPending());
        // The same timer is armed again after firing, then destroyed with this callback still
        // pending. The timer must cancel it, so the count stays at 1.
        timer.once(std::chrono::milliseconds(10), [&] { ++fired; });
    }
    testing::spin(50);
    EXPECT_EQ(fired, 1);
}

TEST(OneShot, DeliversOnceAndNeverAfterCancel) {
    int calls = 0;
    OneShot<int> shot([&](int) { ++calls; });
    // Both answers come from another thread and only the first is kept. Delivery waits for the
    // main loop, so the plain counter is not touched from that thread.
    std::thread([&] {
        shot.resolve(1);
        shot.resolve(2);
    }).join();
    ASSERT_TRUE(runUntil([&] { return calls == 1; }));
    testing::spin(20);
    EXPECT_EQ(calls, 1);

    int cancelledCalls = 0;
    OneShot<int> cancelled([&](int) { ++cancelledCalls; });
    cancelled.resolve(1);
    // The answer is already in but not yet delivered, as the loop has not turned. Cancelling must
    // still stop it, so the check belongs at delivery.
    cancelled.cancel();
    testing::spin(20);
    EXPECT_EQ(cancelledCalls, 0);
}

TEST(Generation, OnlyTheNewestIsCurrent) {
    Generation generation;
    auto first = generation.next();
    auto second = generation.next();
    EXPECT_FALSE(generation.isCurrent(first));
    EXPECT_TRUE(generation.isCurrent(second));
    // Makes the newest ticket stale without handing out another, so a late result can be dropped
    // even when no new request has followed.
    generation.invalidate();
    EXPECT_FALSE(generation.isCurrent(second));
}

}  // namespace
}  // namespace vesk
