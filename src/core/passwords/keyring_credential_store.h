#pragma once
// Saved logins in the desktop keyring (Secret Service through libsecret): one item per login under
// the schema "org.vesk.Password" (server, protocol, port 0 for none, account), labelled "Vesk", in
// the default collection. Searches go by the schema, so other programs' items are never touched.

#include <glib.h>

#include "core/passwords/credential_store.h"

namespace vesk {

// Throws the CredentialStoreError for the error a failed keyring call left, if any, and frees it.
void throwIfKeyringFailed(GError* error);

class KeychainCredentialStore : public CredentialStore {
public:
    std::vector<SavedLogin> allLogins() override;
    std::string password(const SavedLogin& login) override;
    CredentialSaveResult save(const LoginOrigin& origin, const std::string& username, const std::string& password) override;
    void update(const SavedLogin& login, const std::string& username, const std::string& password) override;
    void remove(const SavedLogin& login) override;
    // Unlocks the default collection when it is locked: one prompt.
    void unlock() override;

    static constexpr const char* schemaName = "org.vesk.Password";
    static constexpr const char* label = "Vesk";
};

}  // namespace vesk
