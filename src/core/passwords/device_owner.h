#pragma once
// Proving the device owner before passwords are shown or filled (polkit, answered by the desktop's
// authentication agent), and the events on which passwords lock again.

#include <string>
#include <vector>

#include <gio/gio.h>
#include <sigc++/signal.h>

#include "core/passwords/password_manager.h"

namespace vesk {

class DeviceOwnerAuthenticator : public PasswordAuthenticating {
public:
    static constexpr const char* actionID = "app.vesk.Vesk.unlock-passwords";
    // False without a polkit authority, an agent or the installed action; no prompt then.
    void authenticate(const std::string& reason, std::function<void(bool)> done) override;
};

// Emits `locked` when the screen saver starts, the session locks, goes inactive or prepares for
// sleep, or a keyring collection locks. Every such signal can only lock, so any sender is heard.
class LockEvents {
public:
    LockEvents() = default;
    ~LockEvents();
    LockEvents(const LockEvents&) = delete;
    LockEvents& operator=(const LockEvents&) = delete;

    // Subscribes on the session bus, and on the system bus unless `sessionOnly`.
    void start(bool sessionOnly = false);
    sigc::signal<void()>& locked() { return locked_; }

private:
    struct Subscription {
        GDBusConnection* connection;
        guint id;
    };
    void listen(GDBusConnection* connection, bool system);
    static void onSignal(GDBusConnection*, const char* sender, const char* path, const char* interface,
                         const char* member, GVariant* parameters, gpointer self);

    std::vector<Subscription> subscriptions_;
    GCancellable* cancellable_ = nullptr;
    sigc::signal<void()> locked_;
};

}  // namespace vesk
