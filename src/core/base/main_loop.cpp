/*
 * Runs work on GLib's default main context. Posts from any thread collect in one locked queue that
 * a single source empties on the main loop, while the delayed, repeating and idle forms wrap their
 * slot in a handler whose result tells GLib to keep or drop the source. The main thread's id is
 * kept here too, and runUntil turns the context by hand until a condition holds or time runs out.
 */
#include "core/base/main_loop.h"
#include "core/base/next_turn.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

#include <glib.h>
#include <glibmm/main.h>

namespace vesk::main_loop {
namespace {

// One queue and at most one pending idle source keep posts cheap and in order.
struct MainQueue {
    std::mutex mutex;
    std::deque<std::function<void()>> jobs;
    bool scheduled = false;

    static gboolean drain(gpointer data) {
        auto* self = static_cast<MainQueue*>(data);
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(self->mutex);
            // Taking the jobs and clearing the flag happen under one lock: were the flag cleared
            // later, a post in between would find it set and be left with no source to run it. The
            // jobs then run unlocked, so one that posts again does not deadlock and its work comes
            // on a later turn.
            batch.swap(self->jobs);
            self->scheduled = false;
        }
        for (auto& job : batch) job();
        return G_SOURCE_REMOVE;
    }
};

MainQueue& queue() {
    // Never destroyed, so a post made during process exit still finds a live queue.
    static auto* instance = new MainQueue();
    return *instance;
}

// `work` as a source's handler that runs it, then keeps the source (`again`) or removes it.
sigc::slot<bool()> handler(sigc::slot<void()> work, bool again) {
    return [work = std::move(work), again] {
        work();
        return again;
    };
}

// A delay in whole units, none below zero.
template <class Duration>
unsigned wholeUnits(Duration delay) {
    // Clamped before the cast, since -1 turned unsigned would be a wait of 4294967295 units.
    return static_cast<unsigned>(std::max<typename Duration::rep>(0, delay.count()));
}

}  // namespace

void post(std::function<void()> work) {
    auto& q = queue();
    bool schedule = false;
    {
        std::lock_guard lock(q.mutex);
        q.jobs.push_back(std::move(work));
        if (!q.scheduled) q.scheduled = schedule = true;
    }
    // Only the post that set the flag attaches a source: three posts before a turn give one source
    // and one batch of three.
    if (schedule) {
        GSource* source = g_idle_source_new();
        g_source_set_priority(source, G_PRIORITY_DEFAULT);
        g_source_set_callback(source, &MainQueue::drain, &q, nullptr);
        g_source_attach(source, g_main_context_default());
        // The context holds its own reference from the attach on.
        g_source_unref(source);
    }
}

sigc::connection soon(sigc::slot<void()> work) {
    // A zero timeout: a glibmm idle asked for the default priority keeps the idle one.
    return after(std::chrono::milliseconds(0), std::move(work));
}

sigc::connection after(std::chrono::milliseconds delay, sigc::slot<void()> work) {
    return Glib::signal_timeout().connect(handler(std::move(work), false), wholeUnits(delay));
}

sigc::connection after(std::chrono::seconds delay, sigc::slot<void()> work) {
    return Glib::signal_timeout().connect_seconds(handler(std::move(work), false), wholeUnits(delay));
}

sigc::connection every(std::chrono::milliseconds interval, sigc::slot<void()> work) {
    return detail::repeat(interval, handler(std::move(work), true));
}

sigc::connection every(std::chrono::seconds interval, sigc::slot<void()> work) {
    return detail::repeat(interval, handler(std::move(work), true));
}

sigc::connection idle(sigc::slot<void()> work, Idle when) {
    return Glib::signal_idle().connect(handler(std::move(work), false),
                                       when == Idle::beforeFrames ? Glib::PRIORITY_HIGH_IDLE
                                       : when == Idle::whenQuiet  ? Glib::PRIORITY_LOW
                                                                  : Glib::PRIORITY_DEFAULT_IDLE);
}

namespace detail {

sigc::connection repeat(std::chrono::milliseconds interval, sigc::slot<bool()> work) {
    return Glib::signal_timeout().connect(std::move(work), static_cast<unsigned>(interval.count()));
}

sigc::connection repeat(std::chrono::seconds interval, sigc::slot<bool()> work) {
    return Glib::signal_timeout().connect_seconds(std::move(work), static_cast<unsigned>(interval.count()));
}

}  // namespace detail

std::thread::id& mainThreadId() {
    // No lock covers the id, so markMainThread has to run before other threads ask.
    static std::thread::id id = std::this_thread::get_id();
    return id;
}

void markMainThread() { mainThreadId() = std::this_thread::get_id(); }

bool isMainThread() { return mainThreadId() == std::this_thread::get_id(); }

bool runUntil(const std::function<bool()>& done, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    GMainContext* context = g_main_context_default();
    while (!done()) {
        // The deadline is looked at only between iterations, so one long callback can overrun it.
        // With a timeout of 0 no iteration runs.
        if (std::chrono::steady_clock::now() >= deadline) return done();
        // A short wake-up keeps the deadline honoured while nothing else happens.
        GSource* tick = g_timeout_source_new(10);
        g_source_set_callback(tick, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
        g_source_attach(tick, context);
        g_main_context_iteration(context, TRUE);
        // When something else woke the loop the tick is still attached; without this, such passes
        // would pile up leftover ticks.
        g_source_destroy(tick);
        g_source_unref(tick);
    }
    return true;
}

}  // namespace vesk::main_loop
