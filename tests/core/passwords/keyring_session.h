#pragma once
// A private D-Bus session with an unlocked gnome-keyring-daemon (secrets only) in a temporary home.
// Made once per process, before anything talks to the session bus.

#include <string>

namespace vesk::testing {

struct KeyringSession {
    std::string address;  // empty when no session could be started
    std::string failure;
    int busPid = 0;
    int keyringPid = 0;
};

// Starts the session on first call and points DBUS_SESSION_BUS_ADDRESS at it.
const KeyringSession& keyringSession();

// Runs a command with the private session's environment; its exit status.
int runInSession(const std::string& command);

}  // namespace vesk::testing
