/*
 * Checks the wording built from a CertificateProblem: the headline, one reason per issue and the
 * closing advice, along with whether a visit is offered. The problems are filled in by hand, so no
 * certificate is loaded. Dates in the reasons depend on the ICU default locale and on the calendar
 * passed in, and the first test fixes both.
 */
#include <unicode/locid.h>

#include <gtest/gtest.h>

#include "core/trust/certificate_error_copy.h"

namespace vesk {
namespace {

using enum CertificateIssue;

TEST(CertificateErrorCopy, OneReasonPerIssueWithTheDatesAndNamesItHas) {
    // The ICU default locale belongs to the whole process, so it is saved here and put back at the
    // end; otherwise later tests would run under en_US.
    icu::Locale saved = icu::Locale::getDefault();
    // ICU reads this value as well as writing it, and does nothing when it already holds a
    // failure, so it has to start as success.
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    Calendar utc{"UTC"};
    // Half an hour before midnight in UTC, so a zone further east already has the next day.
    Date march = *parseISO8601("2026-03-04T23:30:00Z");
    // Each issue gives one sentence, in the order of the issues. An expired certificate reads
    // notAfter and one not yet valid reads notBefore; if only the other date is set, the sentence
    // names no date. At most three names are listed, so "d.example" is left out. Without issues,
    // dates and names alone give no reasons.
    struct Case {
        std::vector<CertificateIssue> issues;
        std::optional<Date> notBefore, notAfter;
        std::vector<std::string> names;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {{expired, untrustedIssuer}, std::nullopt, march, {}, {"Its certificate expired on March 4, 2026.",
                                                               "Its certificate comes from an issuer this computer doesn’t trust."}},
        {{expired}, march, std::nullopt, {}, {"Its certificate has expired."}},
        {{notYetValid}, march, std::nullopt, {}, {"Its certificate isn’t valid until March 4, 2026."}},
        {{notYetValid}, std::nullopt, march, {}, {"Its certificate isn’t valid yet."}},
        {{wrongHost, selfSigned}, std::nullopt, std::nullopt, {"a.example", "b.example", "c.example", "d.example"},
         {"Its certificate is for a.example, b.example, c.example, not site.example.",
          "Its certificate is self-signed, so no authority this computer trusts vouches for it."}},
        {{wrongHost}, std::nullopt, std::nullopt, {"a.example"}, {"Its certificate is for a.example, not site.example."}},
        {{wrongHost}, std::nullopt, std::nullopt, {}, {"Its certificate is for another site."}},
        {{revoked}, std::nullopt, std::nullopt, {}, {"Its certificate was withdrawn by its issuer."}},
        {{other}, std::nullopt, std::nullopt, {}, {"Its certificate couldn’t be verified."}},
        {{}, march, march, {"a.example"}, {}},
    };
    for (const auto& c : cases) {
        CertificateProblem problem;
        // This host shows up in the wrong-host sentence only when the certificate has names to set
        // against it.
        problem.host = "site.example";
        problem.issues = c.issues;
        problem.notBefore = c.notBefore;
        problem.notAfter = c.notAfter;
        problem.names = c.names;
        EXPECT_EQ(CertificateErrorCopy::reasons(problem, utc), c.expected);
    }
    // The date is the day in the calendar's zone.
    CertificateProblem late{.host = "site.example", .issues = {expired}, .notAfter = march};
    // Tokyo is nine hours ahead of UTC, so 23:30 on March 4 is 08:30 on March 5 there.
    EXPECT_EQ(CertificateErrorCopy::reasons(late, Calendar{"Asia/Tokyo"}),
              std::vector<std::string>{"Its certificate expired on March 5, 2026."});
    icu::Locale::setDefault(saved, status);
}

TEST(CertificateErrorCopy, HeadlineClosingAndWhetherAVisitIsOffered) {
    // Two things can each rule out a visit: a strict host, whatever the issue, and a revoked
    // certificate, even on a host that isn't strict.
    struct Case {
        std::vector<CertificateIssue> issues;
        bool strict;
        bool visit;
        std::string closing;
    };
    const std::string risk = "Someone could be reading or changing this connection. Go back, or visit anyway only if you "
                             "know this site, such as your router or a server you run.";
    // The strict text names the host, so it has to match the one given to each problem in the
    // loop.
    const std::string strict = "bank.example accepts only secure connections, so it opens only with a valid certificate. "
                               "Try again later or on another network.";
    const std::vector<Case> cases{
        {{selfSigned}, false, true, risk},
        {{expired, wrongHost}, false, true, risk},
        {{selfSigned}, true, false, strict},
        {{revoked}, false, false, risk},
        {{other}, false, true, risk},
    };
    for (const auto& c : cases) {
        // Sets just the host and the issues; the dates and names keep their defaults, since
        // nothing checked here needs them.
        CertificateProblem problem{"bank.example", c.issues};
        problem.strict = c.strict;
        // The headline depends on the host and stays the same for each set of issues.
        EXPECT_EQ(CertificateErrorCopy::headline(problem), "Vesk can’t confirm this is the real bank.example.");
        EXPECT_EQ(CertificateErrorCopy::closing(problem), c.closing);
        EXPECT_EQ(problem.allowsVisit(), c.visit);
    }
}

}  // namespace
}  // namespace vesk
