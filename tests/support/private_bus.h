#pragma once
// D-Bus daemons of the test's own. A stand-in for a desktop service takes its name on one of them,
// where nothing the machine has installed (the desktop portal, a keyring, a notification server)
// can be started in its place.

#include <string>

namespace vesk::testing::private_bus {

struct Bus {
    std::string address;
    int pid = 0;
    std::string failure;  // why the daemon could not be started; empty when it runs
};

// A daemon that starts no service and ends with this process; ended earlier by stop().
Bus start();
void stop(Bus& bus);

// Gives this process (and what it starts) a session bus of its own before anything joins one. Only
// the accessibility bus's launcher can be started on it, as the desktop starts it for screen
// readers. The test mains call it first; false, with the reason printed, when it cannot.
bool ownSessionBus();

}  // namespace vesk::testing::private_bus
