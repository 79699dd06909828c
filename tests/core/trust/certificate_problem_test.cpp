/*
 * Checks how TLS error flags and a certificate become a CertificateProblem. The first test calls
 * issuesOf directly with chosen flags, dates and a fixed current time, as that step needs no
 * certificate. The other two write certificates to a temporary folder, load them through GIO and
 * pass them to make, which reads names and dates from the certificate itself. They release the
 * loaded certificates at the end.
 */
#include <gtest/gtest.h>

#include "core/trust/certificate_problem.h"
#include "support/certificates.h"
#include "support/testing.h"

namespace vesk {
namespace {

using enum CertificateIssue;
using namespace std::chrono_literals;

TEST(CertificateProblem, IssuesComeInTheirFixedOrder) {
    // A fixed time keeps the results independent of the day the test runs; the other two lie an
    // hour to either side.
    Date now = dateFromUnixSeconds(1'800'000'000);
    Date past = now - 3600s;
    Date future = now + 3600s;
    // Without flags there are no issues, even when both dates are past. Once there is an error the
    // dates count too: an insecure certificate past its end reads as expired. An unknown authority
    // becomes selfSigned or untrustedIssuer depending on selfIssued. A generic error gives other
    // only when nothing more precise was found, so together with a bad identity it leaves just
    // wrongHost.
    struct Case {
        // Held as an int because joining flags with | gives one; the call below casts it back.
        int errors;
        bool selfIssued;
        std::optional<Date> notBefore, notAfter;
        std::vector<CertificateIssue> expected;
    };
    const std::vector<Case> cases{
        {0, false, past, past, {}},
        {G_TLS_CERTIFICATE_EXPIRED, false, past, past, {expired}},
        {G_TLS_CERTIFICATE_EXPIRED, false, std::nullopt, std::nullopt, {expired}},
        {G_TLS_CERTIFICATE_EXPIRED | G_TLS_CERTIFICATE_UNKNOWN_CA, false, past, past, {expired, untrustedIssuer}},
        {G_TLS_CERTIFICATE_UNKNOWN_CA, true, past, future, {selfSigned}},
        {G_TLS_CERTIFICATE_UNKNOWN_CA | G_TLS_CERTIFICATE_BAD_IDENTITY, true, past, future, {wrongHost, selfSigned}},
        {G_TLS_CERTIFICATE_NOT_ACTIVATED | G_TLS_CERTIFICATE_BAD_IDENTITY, false, future, future, {notYetValid, wrongHost}},
        {G_TLS_CERTIFICATE_GENERIC_ERROR, false, std::nullopt, std::nullopt, {other}},
        {G_TLS_CERTIFICATE_GENERIC_ERROR | G_TLS_CERTIFICATE_BAD_IDENTITY, false, std::nullopt, std::nullopt, {wrongHost}},
        {G_TLS_CERTIFICATE_INSECURE, false, past, past, {expired}},
        {G_TLS_CERTIFICATE_REVOKED, false, past, future, {revoked}},
    };
    for (const auto& c : cases) {
        auto issues = CertificateProblem::issuesOf(GTlsCertificateFlags(c.errors), c.selfIssued, c.notBefore,
                                                   c.notAfter, now);
        // Spelled out as words so that a failed case shows which issues came back.
        std::vector<std::string> names;
        for (auto issue : issues) names.push_back(toString(issue));
        EXPECT_EQ(issues, c.expected) << "errors " << c.errors << " gave " << ::testing::PrintToString(names);
    }
}

TEST(CertificateProblem, ReadsNamesDatesAndTheLeafOfARealCertificate) {
    testing::TempFolder temp;
    // The email entry sits between two DNS names to show that it is skipped and that the DNS names
    // keep their order.
    auto pair = testing::certificates::selfSigned(temp.path(), "leaf", "Test Leaf",
                                                  "DNS:one.example,email:me@example.org,DNS:two.example");
    // With no DNS name at all, the names fall back to the subject, "CN=Bare Leaf".
    auto bare = testing::certificates::selfSigned(temp.path(), "bare", "Bare Leaf", "email:me@example.org");
    // No error object is asked for; a failed load returns null, which the assertion below catches.
    GTlsCertificate* certificate = g_tls_certificate_new_from_file(pair.certificate.c_str(), nullptr);
    GTlsCertificate* bareCertificate = g_tls_certificate_new_from_file(bare.certificate.c_str(), nullptr);
    ASSERT_TRUE(certificate && bareCertificate);

    auto problem = CertificateProblem::make("one.example", certificate, G_TLS_CERTIFICATE_UNKNOWN_CA, false);
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->names, (std::vector<std::string>{"one.example", "two.example"}));
    ASSERT_TRUE(problem->notBefore && problem->notAfter);
    EXPECT_LT(*problem->notBefore, *problem->notAfter);
    EXPECT_FALSE(problem->leaf.empty());
    EXPECT_TRUE(CertificateProblem::isSelfIssued(certificate));

    auto bareProblem = CertificateProblem::make("x", bareCertificate, G_TLS_CERTIFICATE_UNKNOWN_CA, false);
    ASSERT_TRUE(bareProblem);
    EXPECT_EQ(bareProblem->names, (std::vector<std::string>{"CN=Bare Leaf"}));

    // Equality ignores the certificate object, not the strict flag.
    auto copy = *problem;
    copy.trust.reset();
    EXPECT_EQ(copy, *problem);
    copy.strict = true;
    EXPECT_NE(copy, *problem);
    // Without a certificate there is nothing to describe, so no problem is made even though an
    // error flag is set.
    EXPECT_FALSE(CertificateProblem::make("x", nullptr, G_TLS_CERTIFICATE_UNKNOWN_CA, false));
    // Loading a certificate gives the caller a reference, which has to be released.
    g_object_unref(certificate);
    g_object_unref(bareCertificate);
}

TEST(CertificateProblem, AnIssuedLeafIsNotSelfIssued) {
    testing::TempFolder temp;
    auto ca = testing::certificates::authority(temp.path(), "ca");
    // Valid for January 2020 only, so it has long expired, and its end is known to the second.
    auto leaf = testing::certificates::issued(temp.path(), "leaf", ca, "localhost", "DNS:localhost",
                                              "20200101000000Z", "20200201000000Z");
    GTlsCertificate* certificate = g_tls_certificate_new_from_file(leaf.certificate.c_str(), nullptr);
    ASSERT_TRUE(certificate);
    // The test authority signed this leaf, so its issuer is not its own subject.
    EXPECT_FALSE(CertificateProblem::isSelfIssued(certificate));
    auto problem = CertificateProblem::make("localhost", certificate, G_TLS_CERTIFICATE_EXPIRED, false);
    ASSERT_TRUE(problem && problem->notAfter);
    // The end date passed in above, read back from the certificate as UTC.
    EXPECT_EQ(iso8601(*problem->notAfter), "2020-02-01T00:00:00Z");
    g_object_unref(certificate);
}

}  // namespace
}  // namespace vesk
