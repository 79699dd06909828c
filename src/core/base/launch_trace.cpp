/*
 * Prints a timing line for each step when tracing is on.
 */
#include "core/base/launch_trace.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace vesk::launch_trace {

void mark(const char* step) {
    // Read once, at the first mark; later changes to the environment have no effect.
    static const bool on = std::getenv("VESK_LAUNCH_TRACE") != nullptr;
    if (!on) return;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "vesk-launch %.1f %s\n", now.tv_sec * 1e3 + now.tv_nsec / 1e6, step);
}

}  // namespace vesk::launch_trace
