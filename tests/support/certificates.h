#pragma once
// Certificates made with openssl for TLS tests.

#include <filesystem>
#include <optional>
#include <string>

namespace vesk::testing::certificates {

namespace fs = std::filesystem;

struct Pair {
    fs::path certificate;  // PEM
    fs::path key;          // PEM
};

// `subjectAltNames` in openssl form, e.g. "DNS:localhost,IP:127.0.0.1".
Pair authority(const fs::path& folder, const std::string& name);
Pair selfSigned(const fs::path& folder, const std::string& name, const std::string& commonName,
                const std::string& subjectAltNames);
// Signed by `authority`; dates in openssl's form "20200101000000Z" (default: valid from now for a day).
Pair issued(const fs::path& folder, const std::string& name, const Pair& authority, const std::string& commonName,
            const std::string& subjectAltNames, const std::optional<std::string>& startDate = std::nullopt,
            const std::optional<std::string>& endDate = std::nullopt);

}  // namespace vesk::testing::certificates
