#pragma once
// Main-thread follow-ups that must not wait behind frames.

#include <sigc++/connection.h>
#include <sigc++/functors/slot.h>

#include "core/base/lifetime.h"

namespace vesk::main_loop {

// Runs `work` once on a coming turn of the main loop at default priority; disconnect to cancel.
// Idle-priority work waits behind frames, and frames run back to back while anything animates on
// a slow renderer, so follow-ups of clicks and model changes use this instead of an idle. A slot
// that tracks an object (`sigc::track_obj`, `sigc::mem_fun`) does nothing once the object is gone.
sigc::connection soon(sigc::slot<void()> work);
// The same, doing nothing once `owner` has ended.
template <class Work>
sigc::connection soon(const Lifetime& owner, Work work) {
    return soon(sigc::slot<void()>(owner.guard(std::move(work))));
}

}  // namespace vesk::main_loop
