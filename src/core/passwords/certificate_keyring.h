#pragma once
// Client certificates kept in the desktop keyring: one item per certificate under the schema
// "org.vesk.ClientCertificate" (id: its SHA-256 fingerprint, name: whom it names, profile: the
// profile's name, empty for the default one), the certificate and its private key in PEM as the
// secret. Searches go by the schema and profile, so no profile reads another's.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/lifetime.h"
#include "core/base/outcome.h"
#include "core/base/serial_queue.h"
#include "core/passwords/password_records.h"

namespace vesk {

struct KeptCertificate {
    std::string id;
    std::string name;
    bool operator==(const KeptCertificate&) const = default;
};

// Blocking calls, made off the main thread; failures throw CredentialStoreError.
class CertificateStore {
public:
    virtual ~CertificateStore() = default;
    // Sorted by name; the secrets stay in the keyring.
    virtual std::vector<KeptCertificate> all() = 0;
    // The certificate and key of `id`, in PEM.
    virtual std::string pem(const std::string& id) = 0;
    // Adds the certificate, or replaces the one with its id.
    virtual void put(const KeptCertificate& certificate, const std::string& pem) = 0;
    virtual void remove(const std::string& id) = 0;
};

class KeyringCertificateStore : public CertificateStore {
public:
    explicit KeyringCertificateStore(std::optional<std::string> profile = std::nullopt)
        : profile_(std::move(profile)) {}
    std::vector<KeptCertificate> all() override;
    std::string pem(const std::string& id) override;
    void put(const KeptCertificate& certificate, const std::string& pem) override;
    void remove(const std::string& id) override;

    // Every certificate of a named profile, as the profile is removed.
    static void removeProfile(const std::string& profile);

    static constexpr const char* schemaName = "org.vesk.ClientCertificate";

private:
    std::optional<std::string> profile_;
};

// The store's calls in order on a worker, answered on the main loop; main thread.
class CertificateKeyring {
public:
    explicit CertificateKeyring(std::shared_ptr<CertificateStore> store) : store_(std::move(store)) {}
    ~CertificateKeyring() { life_.end(); }
    CertificateKeyring(const CertificateKeyring&) = delete;
    CertificateKeyring& operator=(const CertificateKeyring&) = delete;

    // The running profile's certificates in the keyring.
    static CertificateKeyring& shared();

    void list(std::function<void(Outcome<std::vector<KeptCertificate>>)> done);
    void open(const std::string& id, std::function<void(Outcome<std::string>)> done);
    void keep(KeptCertificate certificate, std::string pem, std::function<void(Outcome<Done>)> done = {});

private:
    std::shared_ptr<CertificateStore> store_;
    Lifetime life_;
    SerialQueue queue_{"vesk.certificates"};  // last: its jobs finish before the store goes
};

}  // namespace vesk
