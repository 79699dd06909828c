#pragma once
// Launch timing marks: with VESK_LAUNCH_TRACE set, each mark writes "vesk-launch <ms> <step>" to
// standard error, <ms> being the monotonic clock in milliseconds (comparable across processes).

namespace vesk::launch_trace {

void mark(const char* step);

}  // namespace vesk::launch_trace
