#pragma once
// A refused server certificate: its host, names, dates and the reasons it was refused.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "core/base/dates.h"

namespace vesk {

// In the order issues are always listed.
enum class CertificateIssue { expired, notYetValid, wrongHost, selfSigned, untrustedIssuer, revoked, other };

std::string toString(CertificateIssue issue);
std::optional<CertificateIssue> certificateIssueFrom(const std::string& text);

struct CertificateProblem {
    std::string host;
    std::vector<CertificateIssue> issues;
    // The certificate the server presented, with the errors the TLS layer found in it.
    std::shared_ptr<GTlsCertificate> trust;
    GTlsCertificateFlags errors = GTlsCertificateFlags(0);
    std::string leaf;  // DER bytes
    std::optional<Date> notBefore;
    std::optional<Date> notAfter;
    std::vector<std::string> names;
    bool strict = false;

    // Nothing without a certificate. `errors` are the TLS layer's findings for `host`.
    static std::optional<CertificateProblem> make(const std::string& host, GTlsCertificate* certificate,
                                                  GTlsCertificateFlags errors, bool strict);

    // The issues of a failed check, in canonical order; empty when nothing failed.
    static std::vector<CertificateIssue> issuesOf(GTlsCertificateFlags errors, bool selfIssued,
                                                  std::optional<Date> notBefore, std::optional<Date> notAfter,
                                                  Date now);

    // One certificate that issued itself.
    static bool isSelfIssued(GTlsCertificate* certificate);

    // Whether the user may visit despite the problem: never for a strict host or a withdrawn certificate.
    bool allowsVisit() const;

    // Equal problems ignore the certificate object.
    bool operator==(const CertificateProblem& other) const {
        return host == other.host && issues == other.issues && leaf == other.leaf && strict == other.strict &&
               notBefore == other.notBefore && notAfter == other.notAfter && names == other.names;
    }
};

// The DER bytes of a certificate; empty when it has none.
std::string certificateBytes(GTlsCertificate* certificate);
// The DNS names a certificate is for, in its order.
std::vector<std::string> dnsNamesOf(GTlsCertificate* certificate);

}  // namespace vesk
