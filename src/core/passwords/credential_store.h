#pragma once
// Saved logins: the origin a login belongs to, a login without its password, and the store interface
// with its in-memory implementation.

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/dates.h"
#include "core/base/json.h"

namespace vesk {

struct LoginOrigin {
    std::string scheme;  // "http" or "https"
    std::string host;    // lower case, no trailing dots
    std::optional<int> port;  // none for no port, port 0 or the scheme's default

    // Nothing when the parts make no web origin.
    static std::optional<LoginOrigin> make(std::string_view scheme, std::string_view host, std::optional<int> port);
    static std::optional<LoginOrigin> fromURL(std::string_view url);

    // "https://example.com", "http://127.0.0.1:8080", "http://[::1]:8080".
    std::string description() const;
    // The host (an IPv6 address in brackets), and ":" and the port when the origin has one.
    std::string hostLabel() const;
    // A secure context: https, or plain http to this computer's loopback (localhost, its subdomains,
    // 127.0.0.0/8, [::1]), whose traffic never leaves the machine.
    bool isSecure() const;

    bool operator==(const LoginOrigin&) const = default;
};

// Read as the values stand, without normalising.
void to_json(Json& json, const LoginOrigin& origin);
void from_json(const Json& json, LoginOrigin& origin);

struct SavedLogin {
    LoginOrigin origin;
    std::string username;
    std::optional<Date> created;
    std::optional<Date> modified;

    // The origin's description, "|" and the user name: a login's identity.
    std::string id() const { return origin.description() + "|" + username; }
    bool operator==(const SavedLogin&) const = default;
};

enum class CredentialSaveResult { added, updated, unchanged };

class CredentialStoreError : public std::runtime_error {
public:
    enum class Kind { keyring, locked, notFound, duplicate };
    // A keyring failure with the service's own message (may be empty).
    static CredentialStoreError keyring(int code, const std::string& detail);
    // No Secret Service answers on the session bus.
    static CredentialStoreError noService(int code);
    // The service has no default collection to keep passwords in.
    static CredentialStoreError noCollection(int code);
    // The keyring stayed locked: its unlock prompt was dismissed or could not be shown.
    static CredentialStoreError locked();
    static CredentialStoreError notFound();
    static CredentialStoreError duplicate();

    Kind kind() const { return kind_; }
    int code() const { return code_; }
    // Made by noService: nothing answers for the keyring.
    bool isServiceMissing() const { return serviceMissing_; }

private:
    CredentialStoreError(Kind kind, int code, const std::string& message)
        : std::runtime_error(message), kind_(kind), code_(code) {}
    Kind kind_;
    int code_;
    bool serviceMissing_ = false;
};

// Blocking calls, made off the main thread; failures throw CredentialStoreError.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    virtual std::vector<SavedLogin> allLogins() = 0;
    virtual std::string password(const SavedLogin& login) = 0;
    virtual CredentialSaveResult save(const LoginOrigin& origin, const std::string& username, const std::string& password) = 0;
    virtual void update(const SavedLogin& login, const std::string& username, const std::string& password) = 0;
    virtual void remove(const SavedLogin& login) = 0;
    // Opens the store for a run of saves, asking the user at most once.
    virtual void unlock() {}
};

// Logins in memory, matched by id; the store of test runs.
class MemoryCredentialStore : public CredentialStore {
public:
    std::vector<SavedLogin> allLogins() override;
    std::string password(const SavedLogin& login) override;
    CredentialSaveResult save(const LoginOrigin& origin, const std::string& username, const std::string& password) override;
    void update(const SavedLogin& login, const std::string& username, const std::string& password) override;
    void remove(const SavedLogin& login) override;

private:
    struct Item {
        SavedLogin login;
        std::string password;
    };
    Item* find(const std::string& id);

    std::mutex lock_;
    std::vector<Item> items_;
};

}  // namespace vesk
