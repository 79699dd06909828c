#pragma once
// Whether something on this computer accepts TCP connections on a port right now: connections to
// 127.0.0.1 and ::1 start at once; the first to connect answers true, both failing or the time-out
// answers false. Sends no data; each connection closes as soon as its outcome is known.

#include <functional>

namespace vesk::PortProbe {

// `done` runs once, on the main loop. The port is clamped into 0…65535; 0 answers false.
void accepts(int port, double timeout, std::function<void(bool)> done);

}  // namespace vesk::PortProbe
