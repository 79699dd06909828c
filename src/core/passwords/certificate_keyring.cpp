#include "core/passwords/certificate_keyring.h"

#include <algorithm>
#include <cstring>

#include <libsecret/secret.h>

#include "core/files/library_paths.h"
#include "core/passwords/credential_store.h"
#include "core/passwords/keyring_credential_store.h"

namespace vesk {
namespace {

const SecretSchema* certificateSchema() {
    static const SecretSchema value = {
        KeyringCertificateStore::schemaName,
        SECRET_SCHEMA_NONE,
        {
            {"profile", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"id", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"name", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
    };
    return &value;
}

using Attributes = std::unique_ptr<GHashTable, decltype(&g_hash_table_unref)>;

Attributes attributesOf(const std::optional<std::string>& profile, const std::string* id = nullptr) {
    Attributes attributes(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free), &g_hash_table_unref);
    g_hash_table_insert(attributes.get(), g_strdup("profile"), g_strdup(profile.value_or("").c_str()));
    if (id) g_hash_table_insert(attributes.get(), g_strdup("id"), g_strdup(id->c_str()));
    return attributes;
}

std::string attribute(SecretItem* item, const char* key) {
    GHashTable* attributes = secret_item_get_attributes(item);
    auto* value = static_cast<const char*>(g_hash_table_lookup(attributes, key));
    std::string text = value ? value : "";
    g_hash_table_unref(attributes);
    return text;
}

constexpr auto unlocking = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK);

}  // namespace

std::vector<KeptCertificate> KeyringCertificateStore::all() {
    GError* error = nullptr;
    auto mine = attributesOf(profile_);
    GList* items = secret_password_searchv_sync(certificateSchema(), mine.get(), unlocking, nullptr, &error);
    throwIfKeyringFailed(error);
    std::vector<KeptCertificate> kept;
    for (GList* entry = items; entry; entry = entry->next) {
        KeptCertificate each{attribute(SECRET_ITEM(entry->data), "id"), attribute(SECRET_ITEM(entry->data), "name")};
        if (!each.id.empty()) kept.push_back(std::move(each));
    }
    g_list_free_full(items, g_object_unref);
    std::ranges::sort(kept, {}, [](const KeptCertificate& each) { return std::tie(each.name, each.id); });
    return kept;
}

std::string KeyringCertificateStore::pem(const std::string& id) {
    GError* error = nullptr;
    auto attributes = attributesOf(profile_, &id);
    gchar* secret = secret_password_lookupv_sync(certificateSchema(), attributes.get(), nullptr, &error);
    throwIfKeyringFailed(error);
    if (!secret) throw CredentialStoreError::notFound();
    std::string text = secret;
    secret_password_free(secret);
    return text;
}

void KeyringCertificateStore::put(const KeptCertificate& certificate, const std::string& pem) {
    GError* error = nullptr;
    auto attributes = attributesOf(profile_, &certificate.id);
    g_hash_table_insert(attributes.get(), g_strdup("name"), g_strdup(certificate.name.c_str()));
    std::string label = "Vesk certificate: " + certificate.name;
    secret_password_storev_sync(certificateSchema(), attributes.get(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                pem.c_str(), nullptr, &error);
    throwIfKeyringFailed(error);
}

void KeyringCertificateStore::remove(const std::string& id) {
    GError* error = nullptr;
    auto attributes = attributesOf(profile_, &id);
    secret_password_clearv_sync(certificateSchema(), attributes.get(), nullptr, &error);
    throwIfKeyringFailed(error);
}

void KeyringCertificateStore::removeProfile(const std::string& profile) {
    GError* error = nullptr;
    auto attributes = attributesOf(profile);
    secret_password_clearv_sync(certificateSchema(), attributes.get(), nullptr, &error);
    throwIfKeyringFailed(error);
}

CertificateKeyring& CertificateKeyring::shared() {
    static auto* keyring = new CertificateKeyring(std::make_shared<KeyringCertificateStore>(library_paths::profile()));
    return *keyring;
}

void CertificateKeyring::list(std::function<void(Outcome<std::vector<KeptCertificate>>)> done) {
    queue_.async([store = store_] { return attempted([&] { return store->all(); }); }, life_.guard(std::move(done)));
}

void CertificateKeyring::open(const std::string& id, std::function<void(Outcome<std::string>)> done) {
    queue_.async([store = store_, id] { return attempted([&] { return store->pem(id); }); },
                 life_.guard(std::move(done)));
}

void CertificateKeyring::keep(KeptCertificate certificate, std::string pem, std::function<void(Outcome<Done>)> done) {
    queue_.async(
        [store = store_, certificate = std::move(certificate), pem = std::move(pem)]() mutable {
            auto kept = attempted([&] {
                store->put(certificate, pem);
                return Done{};
            });
            explicit_bzero(pem.data(), pem.size());
            return kept;
        },
        life_.guard([done = std::move(done)](Outcome<Done> kept) {
            if (done) done(std::move(kept));
        }));
}

}  // namespace vesk
