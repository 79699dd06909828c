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

// Stops the keyring's daemon and starts a new one on the same bus and keyring files, as a desktop
// does when the daemon dies; why it did not come back, or empty.
std::string restartKeyring();

// Runs a command with the private session's environment; its exit status.
int runInSession(const std::string& command);

// Locks the keyring's default collection for its life, as a screen lock would, and unlocks it with
// the session's password after. Counts the unlock prompts the daemon is asked to show meanwhile (a
// session without a prompter answers each as dismissed).
class LockedKeyring {
public:
    LockedKeyring();
    ~LockedKeyring();
    LockedKeyring(const LockedKeyring&) = delete;
    LockedKeyring& operator=(const LockedKeyring&) = delete;

    bool locked() const;
    int prompts() const;
    // Waits until the monitor has seen everything sent before this call.
    void drain();

private:
    struct State;
    State* state_;
};

}  // namespace vesk::testing
