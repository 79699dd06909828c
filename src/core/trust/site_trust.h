#pragma once
// Certificate exceptions accepted during this run, and hosts that must be reached over valid
// secure connections (built-in lists and "Strict-Transport-Security" headers).

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/base/dates.h"
#include "core/trust/certificate_problem.h"

namespace vesk {

class SiteTrust {
public:
    struct StrictEntry {
        bool subdomains = false;
        Date until;
        bool operator==(const StrictEntry&) const = default;
    };

    // `storeFile`: where learned strict hosts are kept across runs (owner-only, with their expiry);
    // none keeps them in memory only, as a private window does.
    explicit SiteTrust(std::shared_ptr<SiteTrust> parent = nullptr, std::function<Date()> now = vesk::now,
                       std::optional<std::filesystem::path> storeFile = std::nullopt);
    ~SiteTrust();
    SiteTrust(const SiteTrust&) = delete;
    SiteTrust& operator=(const SiteTrust&) = delete;

    // The instance of normal windows; its strict hosts live in "strict-transport.json" of the running profile's folder.
    static std::shared_ptr<SiteTrust> shared();

    // Records an exception for the problem's leaf certificate; false for a strict host.
    bool accept(const CertificateProblem& problem);
    // Whether this instance (not its parent) accepted exactly this leaf for the host.
    bool accepts(const std::string& host, GTlsCertificate* certificate) const;
    bool hasAccepted(const std::string& host) const;
    bool isStrict(const std::string& host) const;
    void noteStrictTransportSecurity(const std::string& header, const std::string& host);

    static bool isPreloaded(const std::string& lowerHost);

    const std::map<std::string, StrictEntry>& strictHosts() const { return strictHosts_; }
    // A stored file that could not be read; it is left as it was.
    const std::optional<std::string>& storageProblem() const { return storageProblem_; }

private:
    void load();
    void save();

    std::shared_ptr<SiteTrust> parent_;
    std::map<std::string, std::set<std::string>> accepted_;
    std::map<std::string, StrictEntry> strictHosts_;
    std::function<Date()> now_;
    std::optional<std::filesystem::path> storeFile_;
    std::optional<std::string> storageProblem_;
};

}  // namespace vesk
