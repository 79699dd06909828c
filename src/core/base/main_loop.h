#pragma once
// Posting work to the main loop (the default GLib main context) from any thread.

#include <functional>

namespace vesk::main_loop {

// Queues `work` to run on the main loop; jobs run in the order they were posted.
void post(std::function<void()> work);

// Records the calling thread as the main thread; the application and test mains call it first.
void markMainThread();

// True on the thread recorded by markMainThread (by default the first thread that asked).
bool isMainThread();

// Runs the default main context until `done` holds or `timeoutMs` passes; returns `done()`.
// For tests and synchronous shutdown paths only.
bool runUntil(const std::function<bool()>& done, int timeoutMs);

}  // namespace vesk::main_loop
