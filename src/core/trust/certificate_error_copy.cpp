/*
 * Words a `CertificateProblem` as a headline, one reason for each issue and a closing sentence.
 * The functions only read the problem and keep no state. `issues` must be filled before `reasons`
 * is called, because `CertificateProblem::make` leaves it empty and the result would then be empty
 * too.
 */
#include "core/trust/certificate_error_copy.h"

#include <algorithm>

#include "core/wording/vesk_time.h"

namespace vesk {
namespace {

std::string longDate(Date date, const Calendar& calendar) { return VeskTime::format(date, "yMMMMd", calendar); }

// Lists at most the first three names, so a certificate with many hosts still fits in a sentence:
// four names a, b, c, d give "a, b, c".
std::string namesText(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < std::min<size_t>(names.size(), 3); ++i) text += (i ? ", " : "") + names[i];
    return text;
}

// The dates and names can be missing from a certificate, so each case that uses them has a second
// sentence that does without.
std::string reason(CertificateIssue issue, const CertificateProblem& problem, const Calendar& calendar) {
    switch (issue) {
    case CertificateIssue::expired:
        if (problem.notAfter) return "Its certificate expired on " + longDate(*problem.notAfter, calendar) + ".";
        return "Its certificate has expired.";
    case CertificateIssue::notYetValid:
        if (problem.notBefore) return "Its certificate isn’t valid until " + longDate(*problem.notBefore, calendar) + ".";
        return "Its certificate isn’t valid yet.";
    case CertificateIssue::wrongHost:
        if (!problem.names.empty()) return "Its certificate is for " + namesText(problem.names) + ", not " + problem.host + ".";
        return "Its certificate is for another site.";
    case CertificateIssue::selfSigned:
        return "Its certificate is self-signed, so no authority this computer trusts vouches for it.";
    case CertificateIssue::untrustedIssuer: return "Its certificate comes from an issuer this computer doesn’t trust.";
    case CertificateIssue::revoked: return "Its certificate was withdrawn by its issuer.";
    // Leaves the switch to share the sentence below. With no `default`, compilers can warn when a
    // new issue has no case here.
    case CertificateIssue::other: break;
    }
    return "Its certificate couldn’t be verified.";
}

}  // namespace

std::string CertificateErrorCopy::headline(const CertificateProblem& problem) {
    return "Vesk can’t confirm this is the real " + problem.host + ".";
}

std::string CertificateErrorCopy::closing(const CertificateProblem& problem) {
    // A strict host gets no offer to visit anyway, in line with `allowsVisit()`, which is false
    // for it.
    if (problem.strict) {
        return problem.host + " accepts only secure connections, so it opens only with a valid certificate. Try again later "
                              "or on another network.";
    }
    return "Someone could be reading or changing this connection. Go back, or visit anyway only if you know this site, such "
           "as your router or a server you run.";
}

std::vector<std::string> CertificateErrorCopy::reasons(const CertificateProblem& problem, const Calendar& calendar) {
    std::vector<std::string> sentences;
    for (CertificateIssue issue : problem.issues) sentences.push_back(reason(issue, problem, calendar));
    return sentences;
}

}  // namespace vesk
