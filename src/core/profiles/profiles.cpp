#include "core/profiles/profiles.h"

#include <gio/gio.h>

#include "core/files/library_paths.h"
#include "core/files/private_files.h"
#include "core/passwords/address_store.h"
#include "core/passwords/certificate_keyring.h"
#include "core/passwords/keyring_credential_store.h"
#include "core/profiles/profile_names.h"

namespace vesk {

namespace fs = std::filesystem;

namespace {

bool ownedOnSessionBus(const std::string& name) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return false;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    gboolean owned = FALSE;
    if (reply) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
    }
    g_object_unref(bus);
    return owned;
}

std::optional<std::string> spawn(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const auto& each : arguments) argv.push_back(const_cast<char*>(each.c_str()));
    argv.push_back(nullptr);
    GError* error = nullptr;
    if (g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error))
        return std::nullopt;
    std::string sentence = "Vesk could not be started: " + std::string(error->message);
    g_error_free(error);
    return sentence;
}

}  // namespace

Profiles::Options Profiles::standard(std::function<void()> openHere) {
    std::error_code error;
    fs::path executable = fs::read_symlink("/proc/self/exe", error);
    return {.support = library_paths::support(),
            .running = library_paths::profile(),
            .applications = fs::path(g_get_user_data_dir()) / "applications",
            .executable = error ? std::string("vesk") : executable.string(),
            .openHere = std::move(openHere),
            .start = spawn,
            .isRunning =
                [](const std::optional<std::string>& profile) {
                    return ownedOnSessionBus(profile_names::applicationID(profile));
                },
            .forget =
                [](const std::string& profile) {
                    try {
                        KeychainCredentialStore::removeProfile(profile);
                        KeyringCertificateStore::removeProfile(profile);
                        KeyringAddressStore::removeProfile(profile);
                    } catch (const CredentialStoreError&) {
                        // No keyring answers: nothing was saved in one.
                    }
                }};
}

Profiles::Profiles(Options options) : options_(std::move(options)), folders_(options_.support) {}

std::optional<std::string> Profiles::named(const std::string& name) {
    auto chosen = profile_names::chosen(name);
    if (chosen.ok() && !*chosen.value) return std::nullopt;
    return name;
}

std::vector<ProfileMark> Profiles::all() const {
    std::vector<ProfileMark> marks = {ProfileMark::of(std::nullopt)};
    for (const auto& name : folders_.names()) marks.push_back(ProfileMark::of(name));
    return marks;
}

bool Profiles::showsMark() const { return options_.running || !folders_.names().empty(); }

std::optional<std::string> Profiles::openInWindow(const std::string& name) {
    auto profile = named(name);
    if (profile == options_.running) {
        if (options_.openHere) options_.openHere();
        return std::nullopt;
    }
    if (profile && !folders_.contains(*profile)) return "There is no profile named " + name + ".";
    std::vector<std::string> arguments = {options_.executable, "--profile",
                                          profile.value_or(std::string(profile_names::kDefault))};
    // A running instance opens a window of its own; a new one opens its windows as it starts.
    if (options_.isRunning && options_.isRunning(profile)) arguments.push_back("--new-window");
    return options_.start ? options_.start(arguments) : std::nullopt;
}

Outcome<std::string> Profiles::create(const std::string& name) {
    auto made = folders_.create(name);
    if (made.failed()) return Outcome<std::string>::failure(made.error);
    changed_.emit();
    if (auto failed = openInWindow(name)) return Outcome<std::string>::failure(*failed);
    return Outcome<std::string>::success(name);
}

std::optional<std::string> Profiles::remove(const std::string& name) {
    auto profile = named(name);
    if (!profile) return "The default profile cannot be removed.";
    if (profile == options_.running)
        return "The profile " + name + " is in use in this window. Remove it from another profile.";
    if (options_.isRunning && options_.isRunning(profile))
        return "Vesk is running in the profile " + name + ". Quit it there first.";
    if (auto failed = folders_.remove(*profile)) return failed;
    if (options_.forget) options_.forget(*profile);
    std::error_code error;
    fs::remove(desktopFile(*profile), error);
    changed_.emit();
    return std::nullopt;
}

fs::path Profiles::desktopFile(const std::string& name) const {
    return options_.applications / profile_names::desktopFileID(name);
}

bool Profiles::hasDesktopEntry(const std::string& name) const {
    std::error_code error;
    return named(name) && fs::exists(desktopFile(name), error);
}

std::optional<std::string> Profiles::addDesktopEntry(const std::string& name) {
    if (!named(name) || !folders_.contains(name)) return "Only a profile of its own gets a desktop entry.";
    try {
        private_files::write(profile_names::desktopEntry(name, options_.executable), desktopFile(name));
    } catch (const std::exception& failure) {
        return "The desktop entry was not written: " + std::string(failure.what());
    }
    changed_.emit();
    return std::nullopt;
}

}  // namespace vesk
