/*
 * Checks that work handed out for an owner runs while its Lifetime lasts and does nothing
 * afterwards. A guard wraps a callback directly, a watch can be asked whether the owner is over
 * and can make guards too, and the main_loop calls take the lifetime and return a connection.
 * Scheduled work needs the loop to turn, so those tests wait with runUntil or spin before judging
 * a counter. Subscriptions do the like for signals: they hold connections and cut them on request,
 * on replacement and on destruction.
 */
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glib.h>
#include <sigc++/signal.h>

#include "core/base/lifetime.h"
#include "core/base/next_turn.h"
#include "support/testing.h"

namespace vesk {
namespace {

// How an owner's lifetime goes on after a guarded callback and a watch were handed out.
struct Ending {
    const char* name;
    // Takes the optional rather than the Lifetime, so that an ending can also destroy the object.
    std::function<void(std::optional<Lifetime>&)> act;
    // True when callbacks handed out before the ending must no longer run.
    bool over;
};

TEST(Lifetime, GuardsAndWatchesFollowTheOwner) {
    // Renewing counts as an ending for what was handed out before it. Ending twice must be
    // harmless, because an owner may end its lifetime early and again while closing down.
    const std::vector<Ending> endings = {
        {"lives on", [](std::optional<Lifetime>&) {}, false},
        {"ended", [](std::optional<Lifetime>& life) { life->end(); }, true},
        {"ended twice", [](std::optional<Lifetime>& life) { life->end(), life->end(); }, true},
        {"destroyed", [](std::optional<Lifetime>& life) { life.reset(); }, true},
        {"renewed", [](std::optional<Lifetime>& life) { life->renew(); }, true},
    };
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.name);
        std::optional<Lifetime> life;
        life.emplace();
        int ran = 0;
        auto count = life->guard([&] { ++ran; });
        // A guard around a callback with a result must still return something once the owner is
        // over. It gives the type's empty value, here "" instead of "xx", and 0 for the int below.
        auto answer = life->guard([](int value) { return std::string(value, 'x'); });
        auto watch = life->watch();
        auto countFromWatch = watch.guard([&] { ++ran; });
        // Held by copy in a lambda that is not mutable, so called as const.
        auto countFromCapture = [held = life->guard([&] { ++ran; })] { held(); };
        // A callback that changes its own captures must be accepted as well, and its first call
        // gives 1.
        auto next = life->guard([calls = 0]() mutable { return ++calls; });
        // The ending comes after everything was handed out and before anything is called, so the
        // guards have to look at the owner when called, not when made.
        ending.act(life);
        count();
        countFromWatch();
        countFromCapture();
        // Three callbacks share this counter: the direct guard, the one made through the watch and
        // the one held in a const lambda.
        EXPECT_EQ(ran, ending.over ? 0 : 3);
        EXPECT_EQ(next(), ending.over ? 0 : 1);
        EXPECT_EQ(answer(2), ending.over ? "" : "xx");
        EXPECT_EQ(watch.isOver(), ending.over);
    }
}

// After a renewal the same object gives out working guards again. A watch made without an owner
// has nothing to follow and so reports over.
TEST(Lifetime, RenewedGuardsWorkAndDefaultWatchIsOver) {
    Lifetime life;
    life.renew();
    int ran = 0;
    life.guard([&] { ++ran; })();
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(life.watch().isOver());
    EXPECT_TRUE(Lifetime::Watch().isOver());
}

TEST(Lifetime, SoonSkipsWorkOfAnEndedOwner) {
    int ran = 0, endedRan = 0;
    Lifetime life, ended;
    main_loop::soon(life, [&] { ++ran; });
    main_loop::soon(ended, [&] { ++endedRan; });
    // The work is already queued when its owner ends, so the check has to happen at its turn and
    // not only when it was asked for.
    ended.end();
    EXPECT_TRUE(testing::runUntil([&] { return ran == 1; }));
    EXPECT_EQ(endedRan, 0);
}

// Each form of main-loop work, handed a live owner and an ended one.
struct Form {
    const char* name;
    // One signature for all forms lets a single loop test them. The connection it returns shows
    // whether the work is still scheduled.
    std::function<sigc::connection(const Lifetime&, std::function<void()>)> start;
};

TEST(Lifetime, TimedWorkRunsForItsOwnerOnlyAndRepeatsStopWithIt) {
    using std::chrono::milliseconds;
    const std::vector<Form> forms = {
        {"soon", [](const Lifetime& life, std::function<void()> work) { return main_loop::soon(life, work); }},
        {"after", [](const Lifetime& life,
                     std::function<void()> work) { return main_loop::after(life, milliseconds(5), work); }},
        {"every", [](const Lifetime& life,
                     std::function<void()> work) { return main_loop::every(life, milliseconds(5), work); }},
        {"idle", [](const Lifetime& life, std::function<void()> work) { return main_loop::idle(life, work); }},
        {"idle before frames",
         [](const Lifetime& life, std::function<void()> work) {
             return main_loop::idle(life, work, main_loop::Idle::beforeFrames);
         }},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        int ran = 0, endedRan = 0;
        Lifetime life;
        std::optional<Lifetime> ended;
        ended.emplace();
        sigc::connection work = form.start(life, [&] { ++ran; });
        sigc::connection endedWork = form.start(*ended, [&] { ++endedRan; });
        ended.reset();
        // Waits for the dead owner's connection to drop as well. Skipping the callback is not
        // enough, since a source that stayed would keep waking the loop for nothing.
        EXPECT_TRUE(testing::runUntil([&] { return ran >= 1 && !endedWork.connected(); }));
        EXPECT_EQ(endedRan, 0);
        // Repeating work would tick on, so the end of its owner must remove it. The counters are
        // captured by reference, so no tick may outlive this round of the loop.
        life.end();
        EXPECT_TRUE(testing::runUntil([&] { return !work.connected(); }));
    }
}

TEST(Lifetime, EveryRepeatsUntilCancelled) {
    Lifetime life;
    int ran = 0;
    sigc::connection ticks = main_loop::every(life, std::chrono::milliseconds(2), [&] { ++ran; });
    ASSERT_TRUE(testing::runUntil([&] { return ran == 3; }));
    // Cancels through the connection while the owner is still alive, so the count can stop at 3
    // for no other reason.
    ticks.disconnect();
    testing::spin(20);
    EXPECT_EQ(ran, 3);
}

// Frames that run back to back keep a redraw-priority source ready on every turn.
TEST(Lifetime, IdleBeforeFramesRunsWhileFramesRunBackToBack) {
    // GLib serves the most urgent ready sources first, and a smaller number is more urgent. This
    // one stays ready at 120, so anything with a larger number gets no turn until it is removed.
    guint frames = g_idle_add_full(
        G_PRIORITY_HIGH_IDLE + 20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
    Lifetime life;
    bool before = false, after = false;
    main_loop::idle(
        life, [&] { before = true; }, main_loop::Idle::beforeFrames);
    main_loop::idle(life, [&] { after = true; });
    EXPECT_TRUE(testing::runUntil([&] { return before; }, 2000));
    testing::spin(20);
    EXPECT_FALSE(after);
    // Once the frames stop, the ordinary idle work must still run: it was held back, not lost.
    // Left in place, the source would also starve work in later tests.
    g_source_remove(frames);
    EXPECT_TRUE(testing::runUntil([&] { return after; }, 2000));
}

TEST(Subscriptions, CutsItsConnectionsOnCutAndWhenGone) {
    sigc::signal<void()> changed;
    int seen = 0;
    {
        Subscriptions subscriptions;
        subscriptions += changed.connect([&] { ++seen; });
        changed.emit();
        subscriptions.cut();
        changed.emit();
        // A holder can be filled again after a cut. Of the four emits, the first and third are
        // seen, the second falls after the cut and the fourth after the holder is gone, which
        // makes 2.
        subscriptions += changed.connect([&] { ++seen; });
        changed.emit();
    }
    changed.emit();
    EXPECT_EQ(seen, 2);
}

// A holder handed new connections whole cuts the old ones; a moved-from holder cuts nothing.
TEST(Subscriptions, TakingAnotherHoldersConnectionsCutsTheOldOnes) {
    sigc::signal<void()> changed;
    int first = 0, second = 0;
    Subscriptions held;
    held += std::vector<sigc::connection>{changed.connect([&] { ++first; })};
    EXPECT_FALSE(held.empty());
    Subscriptions next;
    next += changed.connect([&] { ++second; });
    // Assignment has to cut the connection already held before taking the new one. Just
    // overwriting it would leave the first callback connected with nobody left to cut it.
    held = std::move(next);
    EXPECT_TRUE(next.empty());
    next.cut();
    changed.emit();
    EXPECT_EQ(first, 0) << "the old connection was cut";
    EXPECT_EQ(second, 1) << "the taken connection still runs";
    // Moving by construction must also leave the source empty. If held kept its copy, the cut on
    // the next line would silence the connection that moved now owns, and second would stay at 1.
    Subscriptions moved(std::move(held));
    held.cut();
    changed.emit();
    EXPECT_EQ(second, 2);
}

}  // namespace
}  // namespace vesk
