/*
 * Converts a GLib certificate and its TLS error flags into plain values the rest of the program
 * can keep and compare. `make` copies the certificate's data but leaves `issues` empty. `issuesOf`
 * derives that list from the flags, the dates and an answer such as `isSelfIssued` gives, and
 * `allowsVisit` then reads it, so the list must be stored in the problem first.
 */
#include "core/trust/certificate_problem.h"

#include <algorithm>
#include <array>
#include <set>

namespace vesk {
namespace {

// Indexed by the enum's value in both directions, so the order must match `CertificateIssue`
// exactly. A new issue needs its name at the same position.
constexpr std::array kIssueNames{"expired",    "notYetValid",     "wrongHost", "selfSigned",
                                 "untrustedIssuer", "revoked", "other"};

// Takes over the caller's reference and releases it, so `time` must not be used afterwards. Null
// means the certificate gives no such date.
std::optional<Date> dateOf(GDateTime* time) {
    if (!time) return std::nullopt;
    Date date = dateFromUnixSeconds(double(g_date_time_to_unix(time)));
    g_date_time_unref(time);
    return date;
}

// Takes over a string allocated by GLib and frees it after copying. Null becomes an empty string.
std::string textOf(gchar* text) {
    if (!text) return {};
    std::string result(text);
    g_free(text);
    return result;
}

}  // namespace

std::string toString(CertificateIssue issue) { return kIssueNames[size_t(issue)]; }

std::optional<CertificateIssue> certificateIssueFrom(const std::string& text) {
    for (size_t i = 0; i < kIssueNames.size(); ++i) {
        if (text == kIssueNames[i]) return CertificateIssue(i);
    }
    return std::nullopt;
}

std::vector<std::string> dnsNamesOf(GTlsCertificate* certificate) {
    std::vector<std::string> found;
    if (GPtrArray* names = g_tls_certificate_get_dns_names(certificate)) {
        for (guint i = 0; i < names->len; ++i) {
            gsize size = 0;
            // The bytes carry their own length and need not end in a NUL, so the name is built
            // from pointer and size.
            auto* data = static_cast<const char*>(g_bytes_get_data(static_cast<GBytes*>(names->pdata[i]), &size));
            if (data) found.emplace_back(data, size);
        }
        g_ptr_array_unref(names);
    }
    return found;
}

std::string certificateBytes(GTlsCertificate* certificate) {
    if (!certificate) return {};
    GByteArray* der = nullptr;
    // `g_object_get` hands out a reference of its own, which is released below once the bytes are
    // copied.
    g_object_get(certificate, "certificate", &der, nullptr);
    if (!der) return {};
    std::string bytes(reinterpret_cast<const char*>(der->data), der->len);
    g_byte_array_unref(der);
    return bytes;
}

bool CertificateProblem::isSelfIssued(GTlsCertificate* certificate) {
    // A certificate with an issuer attached is part of a chain, so it doesn't count as standing
    // alone.
    if (!certificate || g_tls_certificate_get_issuer(certificate)) return false;
    std::string subject = textOf(g_tls_certificate_get_subject_name(certificate));
    std::string issuer = textOf(g_tls_certificate_get_issuer_name(certificate));
    return !subject.empty() && subject == issuer;
}

std::optional<CertificateProblem> CertificateProblem::make(const std::string& host, GTlsCertificate* certificate,
                                                           GTlsCertificateFlags errors, bool strict) {
    if (!certificate) return std::nullopt;
    CertificateProblem problem;
    problem.host = host;
    // Holds its own reference, dropped by the deleter, so the problem can outlive the caller's
    // certificate.
    problem.trust = std::shared_ptr<GTlsCertificate>(G_TLS_CERTIFICATE(g_object_ref(certificate)), g_object_unref);
    problem.errors = errors;
    problem.strict = strict;
    problem.leaf = certificateBytes(certificate);
    problem.notBefore = dateOf(g_tls_certificate_get_not_valid_before(certificate));
    problem.notAfter = dateOf(g_tls_certificate_get_not_valid_after(certificate));
    problem.names = dnsNamesOf(certificate);
    // Falls back to the subject name, so the wording still has something to name. The list stays
    // empty if that is missing too.
    if (problem.names.empty()) {
        std::string subject = textOf(g_tls_certificate_get_subject_name(certificate));
        if (!subject.empty()) problem.names.push_back(subject);
    }
    return problem;
}

std::vector<CertificateIssue> CertificateProblem::issuesOf(GTlsCertificateFlags errors, bool selfIssued,
                                                           std::optional<Date> notBefore,
                                                           std::optional<Date> notAfter, Date now) {
    // Dates matter only once a check has failed: without flags, even a past `notAfter` gives no
    // issue.
    if (errors == 0) return {};
    // The set removes duplicates and sorts by enum value, which gives the canonical order.
    std::set<CertificateIssue> found;
    if (errors & G_TLS_CERTIFICATE_UNKNOWN_CA) {
        found.insert(selfIssued ? CertificateIssue::selfSigned : CertificateIssue::untrustedIssuer);
    }
    if (errors & G_TLS_CERTIFICATE_BAD_IDENTITY) found.insert(CertificateIssue::wrongHost);
    if (errors & G_TLS_CERTIFICATE_NOT_ACTIVATED) {
        found.insert(notBefore && *notBefore > now ? CertificateIssue::notYetValid : CertificateIssue::expired);
    }
    if (errors & G_TLS_CERTIFICATE_EXPIRED) {
        found.insert(notBefore && *notBefore > now ? CertificateIssue::notYetValid : CertificateIssue::expired);
    }
    if (errors & G_TLS_CERTIFICATE_REVOKED) found.insert(CertificateIssue::revoked);
    if (errors & (G_TLS_CERTIFICATE_INSECURE | G_TLS_CERTIFICATE_GENERIC_ERROR)) found.insert(CertificateIssue::other);
    // The dates add issues the flags left out: `G_TLS_CERTIFICATE_UNKNOWN_CA` alone, with a past
    // `notAfter` and no self-issued certificate, gives expired and untrustedIssuer.
    if (notAfter && *notAfter < now) found.insert(CertificateIssue::expired);
    if (notBefore && *notBefore > now) found.insert(CertificateIssue::notYetValid);
    // A failed check always yields at least one issue, and `other` stays only when nothing more
    // precise is known. A generic error together with a bad identity gives just wrongHost.
    if (found.empty()) found.insert(CertificateIssue::other);
    if (found.size() >= 2) found.erase(CertificateIssue::other);
    return {found.begin(), found.end()};
}

bool CertificateProblem::allowsVisit() const {
    return !strict && std::find(issues.begin(), issues.end(), CertificateIssue::revoked) == issues.end();
}

}  // namespace vesk
