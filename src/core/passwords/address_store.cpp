#include "core/passwords/address_store.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include <libsecret/secret.h>

#include "core/files/private_files.h"
#include "core/passwords/keyring_credential_store.h"

namespace vesk {
namespace {

// The default profile's addresses keep the schema they always had; another profile's have a
// schema of their own, so a search of one never reaches the other's.
const SecretSchema* addressSchema(const std::optional<std::string>& profile) {
    static const SecretSchema standard = {
        KeyringAddressStore::schemaName,
        SECRET_SCHEMA_NONE,
        {
            {"id", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
    };
    static const SecretSchema ofProfile = {
        KeyringAddressStore::profileSchemaName,
        SECRET_SCHEMA_NONE,
        {
            {"profile", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"id", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
    };
    return profile ? &ofProfile : &standard;
}

using Attributes = std::unique_ptr<GHashTable, decltype(&g_hash_table_unref)>;

Attributes idAttributes(const std::optional<std::string>& profile, const std::string* id) {
    Attributes attributes(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free), &g_hash_table_unref);
    if (profile) g_hash_table_insert(attributes.get(), g_strdup("profile"), g_strdup(profile->c_str()));
    if (id) g_hash_table_insert(attributes.get(), g_strdup("id"), g_strdup(id->c_str()));
    return attributes;
}

// The address an item's secret holds, under the item's id; nothing for a secret that is not one.
std::optional<SavedAddress> addressFromItem(SecretItem* item) {
    GHashTable* attributes = secret_item_get_attributes(item);
    auto* id = static_cast<const char*>(g_hash_table_lookup(attributes, "id"));
    std::string itemID = id ? id : "";
    g_hash_table_unref(attributes);
    SecretValue* secret = secret_item_get_secret(item);
    if (!secret || itemID.empty()) {
        if (secret) secret_value_unref(secret);
        return std::nullopt;
    }
    auto parsed = json::parse(secret_value_get_text(secret) ? secret_value_get_text(secret) : "");
    secret_value_unref(secret);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    auto address = SavedAddress::cleaned(addressFromJson(*parsed));
    if (address) address->id = itemID;
    return address;
}

std::string unreadable(const std::filesystem::path& file, const std::string& why) {
    return "Saved addresses could not be read from " + file.filename().string() + " (" + why +
           "). The file is left as it is; move it away to save addresses again.";
}

}  // namespace

std::vector<SavedAddress> FileAddressStore::all() {
    std::error_code missing;
    if (!std::filesystem::exists(file_, missing)) return {};
    auto text = private_files::read(file_);
    if (!text) throw std::runtime_error(unreadable(file_, "it cannot be opened"));
    auto parsed = json::parse(*text);
    if (!parsed || !parsed->is_object() || !parsed->contains("addresses") || !(*parsed)["addresses"].is_array()) {
        throw std::runtime_error(unreadable(file_, "it is not a list of addresses"));
    }
    std::vector<SavedAddress> addresses;
    for (const auto& entry : (*parsed)["addresses"]) {
        auto address = SavedAddress::cleaned(addressFromJson(entry));
        if (address && !address->id.empty()) addresses.push_back(std::move(*address));
    }
    return addresses;
}

void FileAddressStore::write(const std::vector<SavedAddress>& addresses) {
    Json list = Json::array();
    for (const auto& address : addresses) list.push_back(address);
    Json body{{"addresses", std::move(list)}};
    try {
        private_files::createFolder(file_.parent_path());
        private_files::write(body.dump(2) + "\n", file_);
    } catch (const std::exception& error) {
        throw std::runtime_error(std::string("The address was not saved. ") + error.what());
    }
}

void FileAddressStore::put(const SavedAddress& address) {
    auto addresses = all();
    auto same = std::find_if(addresses.begin(), addresses.end(),
                             [&](const SavedAddress& saved) { return saved.id == address.id; });
    if (same != addresses.end()) {
        *same = address;
    } else {
        addresses.push_back(address);
    }
    write(addresses);
}

void FileAddressStore::remove(const std::string& id) {
    auto addresses = all();
    std::erase_if(addresses, [&](const SavedAddress& saved) { return saved.id == id; });
    write(addresses);
}

std::vector<SavedAddress> KeyringAddressStore::all() {
    GError* error = nullptr;
    auto mine = idAttributes(profile_, nullptr);
    auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS);
    GList* items = secret_password_searchv_sync(addressSchema(profile_), mine.get(), flags, nullptr, &error);
    throwIfKeyringFailed(error);
    std::vector<SavedAddress> addresses;
    for (GList* entry = items; entry; entry = entry->next) {
        if (auto address = addressFromItem(SECRET_ITEM(entry->data))) addresses.push_back(std::move(*address));
    }
    g_list_free_full(items, g_object_unref);
    return addresses;
}

void KeyringAddressStore::put(const SavedAddress& address) {
    GError* error = nullptr;
    auto attributes = idAttributes(profile_, &address.id);
    Json fields = address;
    fields.erase("id");
    std::string label = "Vesk address: " + address.title();
    secret_password_storev_sync(addressSchema(profile_), attributes.get(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                fields.dump().c_str(), nullptr, &error);
    throwIfKeyringFailed(error);
}

void KeyringAddressStore::remove(const std::string& id) {
    GError* error = nullptr;
    auto attributes = idAttributes(profile_, &id);
    secret_password_clearv_sync(addressSchema(profile_), attributes.get(), nullptr, &error);
    throwIfKeyringFailed(error);
}

void KeyringAddressStore::removeProfile(const std::string& profile) {
    GError* error = nullptr;
    auto attributes = idAttributes(profile, nullptr);
    secret_password_clearv_sync(addressSchema(profile), attributes.get(), nullptr, &error);
    throwIfKeyringFailed(error);
}

template <class Work>
auto KeyringOrFileAddressStore::either(Work work) {
    std::error_code missing;
    if (std::filesystem::exists(file_.file(), missing)) return work(static_cast<AddressStore&>(file_));
    try {
        return work(static_cast<AddressStore&>(keyring_));
    } catch (const CredentialStoreError& error) {
        if (!error.isServiceMissing()) throw;
    }
    return work(static_cast<AddressStore&>(file_));
}

std::vector<SavedAddress> KeyringOrFileAddressStore::all() {
    return either([](AddressStore& store) { return store.all(); });
}

void KeyringOrFileAddressStore::put(const SavedAddress& address) {
    either([&](AddressStore& store) { store.put(address); });
}

void KeyringOrFileAddressStore::remove(const std::string& id) {
    either([&](AddressStore& store) { store.remove(id); });
}

}  // namespace vesk
