#pragma once
// Whether something accepts TCP connections right now. Every attempt starts at once; the first to
// connect answers true, all failing or the time-out answers false. Sends no data; each connection
// closes as soon as its outcome is known. `done` runs once, on the main loop.

#include <functional>
#include <string>
#include <vector>

namespace vesk::PortProbe {

// A port on this computer, at 127.0.0.1 and ::1. The port is clamped into 0…65535; 0 answers false.
void accepts(int port, double timeout, std::function<void(bool)> done);

// The hosts of addresses with a scheme ("https://api.example.com", "http://10.0.0.2:8080/v1"), each
// at its port or its scheme's, reached as a client of the service would: names resolved, through
// the desktop's proxy. Addresses that don't parse count as failed attempts.
void anyAccepts(const std::vector<std::string>& addresses, double timeout, std::function<void(bool)> done);

}  // namespace vesk::PortProbe
