#pragma once
// Main-thread follow-ups that must not wait behind frames.

#include <functional>

#include <sigc++/connection.h>

namespace vesk::main_loop {

// Runs `work` once on a coming turn of the main loop at default priority; disconnect to cancel.
// Idle-priority work waits behind frames, and frames run back to back while anything animates on
// a slow renderer, so follow-ups of clicks and model changes use this instead of an idle.
sigc::connection soon(std::function<void()> work);

}  // namespace vesk::main_loop
