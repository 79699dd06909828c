#pragma once
// Proving the device owner before passwords are shown or filled (polkit, answered by the desktop's
// authentication agent), and the events on which passwords lock again.

#include <string>
#include <vector>

#include <gio/gio.h>
#include <sigc++/signal.h>

#include "core/passwords/password_manager.h"

namespace vesk {

// Asks polkit for the action below with user interaction allowed. The check carries no details:
// polkitd refuses details from callers other than root or the action's owner, so the agent shows the
// policy file's message and `reason` is not sent.
class DeviceOwnerAuthenticator : public PasswordAuthenticating {
public:
    static constexpr const char* actionID = "app.vesk.Vesk.unlock-passwords";
    // What the user reads when nobody could be asked.
    static constexpr const char* noSystemBus =
        "Vesk could not ask for your password: the system message bus is not running. Start it (the dbus service) or "
        "restart your computer, then try again.";
    static constexpr const char* authorityNotRunning =
        "Vesk could not ask for your password: polkit is installed but not running. Start it (the polkit service) or "
        "restart your computer, then try again.";
    static constexpr const char* noAuthority =
        "Vesk could not ask for your password: no polkit authority answers on this computer. Install polkit (the polkitd "
        "package) and restart your session, then try again.";
    static constexpr const char* noAgent =
        "Vesk could not ask for your password: no authentication agent is running. Start your desktop's polkit "
        "authentication agent, then try again.";
    static constexpr const char* notInstalled =
        "Vesk could not ask for your password: its polkit action is not installed. Reinstall Vesk, then try again.";
    static constexpr const char* callRefused =
        "Vesk could not ask for your password: polkit refused the check. Restart your session, then try again.";

    // True when granted, false when the user (or the system's rules) said no; one of the sentences
    // above when no authority, agent or installed action could answer.
    void authenticate(const std::string& reason, std::function<void(Outcome<bool>)> done) override;

    // The sentence for a check that could not be made: `reachingBus` when the system bus itself failed,
    // `authorityInstalled` whether this computer has polkitd.
    static std::string failureSentence(const GError* error, bool reachingBus, bool authorityInstalled);
    static bool authorityInstalled();
};

// Emits `locked` when the screen saver starts, the session locks, goes inactive or prepares for
// sleep, or a keyring collection locks. A property change counts only from the keyring's or logind's
// name, on its collection's or session's path and of that interface; the screen savers, whose
// signals can only lock, are heard from any sender.
class LockEvents {
public:
    LockEvents() = default;
    ~LockEvents();
    LockEvents(const LockEvents&) = delete;
    LockEvents& operator=(const LockEvents&) = delete;

    // Subscribes on the session bus, and on the system bus unless `sessionOnly`.
    void start(bool sessionOnly = false);
    // Subscribes on a connection already made, as the system bus or the session bus; takes its reference.
    void listen(GDBusConnection* connection, bool system);
    sigc::signal<void()>& locked() { return locked_; }

private:
    struct Subscription {
        GDBusConnection* connection;
        guint id;
    };
    static void onSignal(GDBusConnection*, const char* sender, const char* path, const char* interface,
                         const char* member, GVariant* parameters, gpointer self);

    std::vector<Subscription> subscriptions_;
    GCancellable* cancellable_ = nullptr;
    sigc::signal<void()> locked_;
};

}  // namespace vesk
