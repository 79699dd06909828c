#include "core/passwords/keyring_credential_store.h"

#include <memory>
#include <string_view>

#include <libsecret/secret.h>

namespace vesk {
namespace {

using Profile = std::optional<std::string>;

// The default profile's logins keep the schema they always had; another profile's have a schema of
// their own, so a search of one never reaches the other's.
const SecretSchema* schema(const Profile& profile) {
    static const SecretSchema standard = {
        KeychainCredentialStore::schemaName,
        SECRET_SCHEMA_NONE,
        {
            {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"protocol", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"port", SECRET_SCHEMA_ATTRIBUTE_INTEGER},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
    };
    static const SecretSchema ofProfile = {
        KeychainCredentialStore::profileSchemaName,
        SECRET_SCHEMA_NONE,
        {
            {"profile", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"protocol", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"port", SECRET_SCHEMA_ATTRIBUTE_INTEGER},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
    };
    return profile ? &ofProfile : &standard;
}

using Attributes = std::unique_ptr<GHashTable, decltype(&g_hash_table_unref)>;

// Only the profile's own attribute: what every login of the profile has.
Attributes profileAttributes(const Profile& profile) {
    Attributes attributes(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free), &g_hash_table_unref);
    if (profile) g_hash_table_insert(attributes.get(), g_strdup("profile"), g_strdup(profile->c_str()));
    return attributes;
}

Attributes itemAttributes(const Profile& profile, const LoginOrigin& origin, const std::string& username) {
    Attributes attributes = profileAttributes(profile);
    auto put = [&](const char* key, const std::string& value) {
        g_hash_table_insert(attributes.get(), g_strdup(key), g_strdup(value.c_str()));
    };
    put("server", origin.host);
    put("protocol", origin.scheme == "https" ? "https" : "http");
    put("port", std::to_string(origin.port.value_or(0)));
    put("account", username);
    return attributes;
}

bool serviceMissing(const GError* error) {
    return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND) ||
           g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND) ||
           g_error_matches(error, G_IO_ERROR, G_IO_ERROR_DBUS_ERROR);
}

// A collection the service names that is not there: the default alias left pointing at a deleted
// login keyring answers "Object does not exist at path …/collection/login".
bool collectionMissing(const GError* error) {
    bool unknown = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
                   g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT) ||
                   g_error_matches(error, SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT);
    return unknown && std::string_view(error->message).find("/org/freedesktop/secrets/") != std::string_view::npos;
}

// No service answered the connection libsecret keeps: none runs, or the one it knew has gone.
struct ServiceGone {
    int code;
};

// Throws the error a failed call left, if any.
void check(GError* error) {
    if (!error) return;
    int code = error->code;
    bool missing = serviceMissing(error);
    bool noCollection = collectionMissing(error);
    bool locked = g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED);
    std::string message = error->message;
    g_error_free(error);
    if (missing) throw ServiceGone{code};
    if (noCollection) throw CredentialStoreError::noCollection(code);
    if (locked) throw CredentialStoreError::locked();
    throw CredentialStoreError::keyring(code, message);
}

// Runs the calls; when the service libsecret holds on to has gone (a keyring daemon that restarted
// has a new name on the bus), lets go of it and runs them once more on a fresh connection.
template <class Calls>
auto reconnecting(Calls calls) {
    try {
        return calls();
    } catch (const ServiceGone&) {
        secret_service_disconnect();
    }
    try {
        return calls();
    } catch (const ServiceGone& gone) {
        throw CredentialStoreError::noService(gone.code);
    }
}

std::optional<std::string> lookup(const Profile& profile, const LoginOrigin& origin, const std::string& username) {
    GError* error = nullptr;
    auto attributes = itemAttributes(profile, origin, username);
    gchar* found = secret_password_lookupv_sync(schema(profile), attributes.get(), nullptr, &error);
    check(error);
    if (!found) return std::nullopt;
    // Replace what is not UTF-8 rather than hand on broken text.
    gchar* valid = g_utf8_make_valid(found, -1);
    std::string password(valid);
    secret_password_free(found);
    g_free(valid);
    return password;
}

void store(const Profile& profile, const LoginOrigin& origin, const std::string& username,
           const std::string& password) {
    GError* error = nullptr;
    auto attributes = itemAttributes(profile, origin, username);
    secret_password_storev_sync(schema(profile), attributes.get(), SECRET_COLLECTION_DEFAULT,
                                KeychainCredentialStore::label, password.c_str(), nullptr, &error);
    check(error);
}

std::string textAttribute(GHashTable* attributes, const char* key, bool* present = nullptr) {
    auto* value = static_cast<const char*>(g_hash_table_lookup(attributes, key));
    if (present) *present = value != nullptr;
    return value ? value : "";
}

std::optional<SavedLogin> loginFromItem(SecretItem* item) {
    GHashTable* attributes = secret_item_get_attributes(item);
    bool hasServer = false;
    std::string server = textAttribute(attributes, "server", &hasServer);
    std::string scheme = textAttribute(attributes, "protocol") == "http" ? "http" : "https";
    bool hasPort = false;
    std::string portText = textAttribute(attributes, "port", &hasPort);
    std::string account = textAttribute(attributes, "account");
    g_hash_table_unref(attributes);
    if (!hasServer) return std::nullopt;
    std::optional<int> port;
    if (hasPort) {
        char* end = nullptr;
        long value = std::strtol(portText.c_str(), &end, 10);
        if (end && *end == '\0' && !portText.empty()) port = static_cast<int>(value);
    }
    auto origin = LoginOrigin::make(scheme, server, port);
    if (!origin) return std::nullopt;
    SavedLogin login{*origin, account, std::nullopt, std::nullopt};
    if (guint64 created = secret_item_get_created(item)) login.created = dateFromUnixSeconds(static_cast<double>(created));
    if (guint64 modified = secret_item_get_modified(item)) login.modified = dateFromUnixSeconds(static_cast<double>(modified));
    return login;
}

// The items of the schema matching `attributes` (all of them for an empty table).
GList* search(const Profile& profile, GHashTable* attributes, SecretSearchFlags flags) {
    GError* error = nullptr;
    GList* items = secret_password_searchv_sync(schema(profile), attributes, flags, nullptr, &error);
    check(error);
    return items;
}

}  // namespace

void throwIfKeyringFailed(GError* error) {
    try {
        check(error);
    } catch (const ServiceGone& gone) {
        throw CredentialStoreError::noService(gone.code);
    }
}

KeychainCredentialStore::KeychainCredentialStore(std::optional<std::string> profile) : profile_(std::move(profile)) {}

std::vector<SavedLogin> KeychainCredentialStore::allLogins() {
    return reconnecting([&] {
        auto mine = profileAttributes(profile_);
        GList* items =
            search(profile_, mine.get(), static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK));
        std::vector<SavedLogin> logins;
        for (GList* entry = items; entry; entry = entry->next) {
            if (auto login = loginFromItem(SECRET_ITEM(entry->data))) logins.push_back(std::move(*login));
        }
        g_list_free_full(items, g_object_unref);
        return logins;
    });
}

std::string KeychainCredentialStore::password(const SavedLogin& login) {
    return reconnecting([&] {
        auto found = lookup(profile_, login.origin, login.username);
        if (!found) throw CredentialStoreError::notFound();
        return *found;
    });
}

CredentialSaveResult KeychainCredentialStore::save(const LoginOrigin& origin, const std::string& username, const std::string& password) {
    return reconnecting([&] {
        std::optional<std::string> stored;
        try {
            stored = lookup(profile_, origin, username);
        } catch (const CredentialStoreError&) {
            stored.reset();
        }
        if (stored && *stored == password) return CredentialSaveResult::unchanged;
        // Storing under the same attributes replaces the item's secret.
        store(profile_, origin, username, password);
        return stored ? CredentialSaveResult::updated : CredentialSaveResult::added;
    });
}

void KeychainCredentialStore::update(const SavedLogin& login, const std::string& username, const std::string& password) {
    return reconnecting([&] {
        if (username != login.username) {
            bool taken = false;
            try {
                taken = lookup(profile_, login.origin, username).has_value();
            } catch (const CredentialStoreError&) {
                taken = false;
            }
            if (taken) throw CredentialStoreError::duplicate();
        }
        auto attributes = itemAttributes(profile_, login.origin, login.username);
        GList* items = search(profile_, attributes.get(), static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK));
        if (!items) throw CredentialStoreError::notFound();
        SecretItem* item = SECRET_ITEM(items->data);
        GError* error = nullptr;
        auto renamed = itemAttributes(profile_, login.origin, username);
        if (secret_item_set_attributes_sync(item, schema(profile_), renamed.get(), nullptr, &error)) {
            SecretValue* value = secret_value_new(password.c_str(), -1, "text/plain");
            secret_item_set_secret_sync(item, value, nullptr, &error);
            secret_value_unref(value);
        }
        g_list_free_full(items, g_object_unref);
        check(error);
    });
}

void KeychainCredentialStore::remove(const SavedLogin& login) {
    return reconnecting([&] {
        GError* error = nullptr;
        auto attributes = itemAttributes(profile_, login.origin, login.username);
        secret_password_clearv_sync(schema(profile_), attributes.get(), nullptr, &error);
        check(error);
    });
}

void KeychainCredentialStore::removeProfile(const std::string& profile) {
    return reconnecting([&] {
        GError* error = nullptr;
        auto attributes = profileAttributes(profile);
        secret_password_clearv_sync(schema(profile), attributes.get(), nullptr, &error);
        check(error);
    });
}

void KeychainCredentialStore::unlock() {
    return reconnecting([&] {
        GError* error = nullptr;
        SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
        check(error);
        std::unique_ptr<SecretService, decltype(&g_object_unref)> held(service, &g_object_unref);
        SecretCollection* found = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
                                                                   SECRET_COLLECTION_NONE, nullptr, &error);
        check(error);
        if (!found) return;  // the first save makes it
        std::unique_ptr<SecretCollection, decltype(&g_object_unref)> collection(found, &g_object_unref);
        if (!secret_collection_get_locked(found)) return;
        GList* asked = g_list_append(nullptr, found);
        GList* unlocked = nullptr;
        secret_service_unlock_sync(service, asked, nullptr, &unlocked, &error);
        bool opened = unlocked != nullptr;
        g_list_free(asked);
        g_list_free_full(unlocked, g_object_unref);
        if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) g_clear_error(&error);
        check(error);
        if (!opened) throw CredentialStoreError::locked();
    });
}

}  // namespace vesk
