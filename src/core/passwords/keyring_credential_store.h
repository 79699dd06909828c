#pragma once
// Saved logins in the desktop keyring (Secret Service through libsecret): one item per login under
// the schema "org.vesk.Password" (server, protocol, port 0 for none, account), labelled "Vesk", in
// the default collection; a named profile's under "org.vesk.Password.Profile", with its name as
// "profile". Searches go by the schema, so other programs' and other profiles' items are never touched.

#include <optional>
#include <string>

#include <glib.h>

#include "core/passwords/credential_store.h"

namespace vesk {

// Throws the CredentialStoreError for the error a failed keyring call left, if any, and frees it.
void throwIfKeyringFailed(GError* error);

class KeychainCredentialStore : public CredentialStore {
public:
    // The logins of a profile: the default one's when none.
    explicit KeychainCredentialStore(std::optional<std::string> profile = std::nullopt);

    std::vector<SavedLogin> allLogins() override;
    std::string password(const SavedLogin& login) override;
    CredentialSaveResult save(const LoginOrigin& origin, const std::string& username, const std::string& password) override;
    void update(const SavedLogin& login, const std::string& username, const std::string& password) override;
    void remove(const SavedLogin& login) override;
    // Unlocks the default collection when it is locked: one prompt.
    void unlock() override;

    // Every login of a named profile, as the profile is removed.
    static void removeProfile(const std::string& profile);

    static constexpr const char* schemaName = "org.vesk.Password";
    static constexpr const char* profileSchemaName = "org.vesk.Password.Profile";
    static constexpr const char* label = "Vesk";

private:
    std::optional<std::string> profile_;
};

}  // namespace vesk
