#pragma once
// The desktop portal's appearance settings: the colour scheme and the contrast the user chose,
// read once and followed through the portal's change signal. Missing portal: nothing known.

#include <cstdint>
#include <optional>

#include <gio/gio.h>
#include <sigc++/signal.h>

namespace vesk {

class PortalAppearance {
public:
    enum class Scheme { noPreference, preferDark, preferLight };

    PortalAppearance();
    ~PortalAppearance();
    PortalAppearance(const PortalAppearance&) = delete;
    PortalAppearance& operator=(const PortalAppearance&) = delete;

    // None until the portal answered, or when it has no such setting.
    std::optional<Scheme> scheme() const { return scheme_; }
    std::optional<bool> highContrast() const { return highContrast_; }
    // Emitted when a value arrived or changed.
    sigc::signal<void()>& changed() { return changed_; }

private:
    static void connected(GObject* source, GAsyncResult* result, gpointer self);
    static void answered(GObject* source, GAsyncResult* result, gpointer self);
    static void signalled(GDBusProxy* proxy, const char* sender, const char* signal, GVariant* parameters,
                          gpointer self);
    void read(const char* key);
    void take(const char* key, GVariant* value);

    GCancellable* cancellable_;
    GDBusProxy* proxy_ = nullptr;
    std::optional<Scheme> scheme_;
    std::optional<bool> highContrast_;
    sigc::signal<void()> changed_;
};

}  // namespace vesk
