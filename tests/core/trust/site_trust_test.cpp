/*
 * Checks which hosts SiteTrust holds to strict security and which certificate exceptions it
 * remembers. A host is strict through the built-in lists, through a header noted with a lifetime,
 * or through a parent instance; learned hosts can also be kept in a file. The two sides affect
 * each other: a strict host refuses an exception, and a host with an exception learns nothing from
 * headers, so the order of accept and noteStrictTransportSecurity matters. Time comes from a
 * function passed in, which lets tests step past an expiry without waiting.
 */
#include <gtest/gtest.h>

#include "core/trust/site_trust.h"
#include "support/certificates.h"
#include "support/testing.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;
using testing::TempFolder;

// The returned function holds a pointer to this object, so the clock must outlive each SiteTrust
// using it and stay in place. A change to time is seen at the next call.
struct Clock {
    Date time = dateFromUnixSeconds(1'800'000'000);
    std::function<Date()> function() {
        return [this] { return time; };
    }
};

// Fills in just the host and leaf, which is enough for accept; what differs between these problems
// is then the host.
CertificateProblem problemFor(const std::string& host, const std::string& leaf) {
    CertificateProblem problem;
    problem.host = host;
    problem.leaf = leaf;
    return problem;
}

TEST(SiteTrust, BuiltInListsMatchOnLabelBoundaries) {
    SiteTrust trust;
    // Matching ignores case and a trailing dot and takes in subdomains. "notgithub.com" ends in
    // the same letters but not at a dot, so it does not match.
    EXPECT_TRUE(trust.isStrict("github.com"));
    EXPECT_TRUE(trust.isStrict("gist.GitHub.com."));
    EXPECT_TRUE(trust.isStrict("anything.dev"));
    EXPECT_FALSE(trust.isStrict("notgithub.com"));
    EXPECT_FALSE(trust.isStrict("example.org"));
    EXPECT_FALSE(trust.isStrict(""));
}

TEST(SiteTrust, HeadersRecordAndRemoveStrictHosts) {
    // The headers of a case are noted in turn on one instance. A valid one replaces what was
    // there: a repeat without includeSubDomains frees the subdomains, and max-age=0 removes the
    // host. One that can't be read changes nothing, so max-age=100 followed by max-age=abc stays
    // strict.
    struct Case {
        std::vector<std::string> headers;
        bool hostStrict;
        bool subdomainStrict;
    };
    // An age must be plain digits, with or without quotes, so 1e3, 1.5, +5 and 0x10 record
    // nothing, while a number too large to hold still counts. Spaces are trimmed, Unicode ones
    // included, but a newline spoils the header. So does a second max-age without a value.
    const std::vector<Case> cases{
        {{"max-age=100"}, true, false},
        {{"max-age=100; includeSubDomains"}, true, true},
        {{" MAX-AGE = \"100\" ; INCLUDESUBDOMAINS "}, true, true},
        {{"\tmax-age=\u00A0100\u2003;\u3000includeSubDomains"}, true, true},
        {{"max-age=100\n"}, false, false},
        {{"max-age=100", "max-age=0"}, false, false},
        {{"max-age=100", "max-age=-5"}, true, false},
        {{"max-age=1e3"}, false, false},
        {{"max-age=inf"}, false, false},
        {{"max-age=1.5"}, false, false},
        {{"max-age=+5"}, false, false},
        {{"max-age=0x10"}, false, false},
        {{"max-age=\"100"}, false, false},
        {{"max-age=99999999999999999999999"}, true, false},
        {{"max-age=100", "max-age=abc"}, true, false},
        {{"max-age=100", "max-age"}, true, false},
        {{"max-age=100", "includeSubDomains"}, true, false},
        {{"max-age=100; max-age"}, false, false},
        {{"max-age=100; includeSubDomains", "max-age=100"}, true, false},
        {{"max-age=10x"}, false, false},
        {{"=max-age=100"}, false, false},
    };
    for (const auto& c : cases) {
        Clock clock;
        SiteTrust trust(nullptr, clock.function());
        // Noted with a capital and looked up without one, so the stored host must not depend on
        // case.
        for (const auto& header : c.headers) trust.noteStrictTransportSecurity(header, "Example.org");
        std::string label = ::testing::PrintToString(c.headers);
        EXPECT_EQ(trust.isStrict("example.org"), c.hostStrict) << label;
        EXPECT_EQ(trust.isStrict("www.example.org"), c.subdomainStrict) << label;
    }
}

TEST(SiteTrust, EntriesExpireOnTheTrustsClock) {
    Clock clock;
    SiteTrust trust(nullptr, clock.function());
    trust.noteStrictTransportSecurity("max-age=100; includeSubDomains", "example.org");
    EXPECT_TRUE(trust.isStrict("a.example.org"));
    // One second past the 100 the header gave, so the host lapses and its subdomains with it.
    clock.time += 101s;
    EXPECT_FALSE(trust.isStrict("example.org"));
    EXPECT_FALSE(trust.isStrict("a.example.org"));
}

TEST(SiteTrust, AddressesAndAcceptedHostsLearnNothing) {
    SiteTrust trust;
    // Strictness belongs to host names, so IPv4 and IPv6 addresses and an empty host are not
    // recorded.
    for (std::string host : {"192.168.1.2", "::1", ""}) {
        trust.noteStrictTransportSecurity("max-age=100", host);
        EXPECT_FALSE(trust.isStrict(host)) << host;
    }
    // Accepting comes first; the exception is what makes the header that follows count for
    // nothing.
    ASSERT_TRUE(trust.accept(problemFor("example.org", "leaf")));
    trust.noteStrictTransportSecurity("max-age=100", "example.org");
    EXPECT_FALSE(trust.isStrict("example.org"));

    // The same header on an instance without the exception is learned, which shows that the
    // exception made the difference.
    SiteTrust other;
    other.noteStrictTransportSecurity("max-age=100", "example.org");
    EXPECT_TRUE(other.isStrict("example.org"));
}

TEST(SiteTrust, ExceptionsHoldForTheirLeafAndInstanceOnly) {
    testing::TempFolder temp;
    // Both certificates carry the same subject and DNS name, so only the leaf itself can tell them
    // apart.
    auto first = testing::certificates::selfSigned(temp.path(), "first", "example.org", "DNS:example.org");
    auto second = testing::certificates::selfSigned(temp.path(), "second", "example.org", "DNS:example.org");
    GTlsCertificate* one = g_tls_certificate_new_from_file(first.certificate.c_str(), nullptr);
    GTlsCertificate* two = g_tls_certificate_new_from_file(second.certificate.c_str(), nullptr);
    ASSERT_TRUE(one && two);

    auto shared = std::make_shared<SiteTrust>();
    // With a parent, strict hosts are looked up there too, but exceptions are not: the one
    // accepted by shared below does not hold here.
    SiteTrust privateTrust(shared);
    auto problem = CertificateProblem::make("Example.org", one, G_TLS_CERTIFICATE_UNKNOWN_CA, false);
    ASSERT_TRUE(problem);
    EXPECT_TRUE(shared->accept(*problem));
    EXPECT_TRUE(shared->accepts("example.org", one));
    EXPECT_FALSE(shared->accepts("example.org", two));
    EXPECT_FALSE(shared->accepts("example.org", nullptr));
    EXPECT_FALSE(privateTrust.accepts("example.org", one));

    // Refused because of the built-in list; the next host is refused because of a header it sent.
    EXPECT_FALSE(shared->accept(problemFor("github.com", "leaf")));
    shared->noteStrictTransportSecurity("max-age=100", "strict.example");
    EXPECT_FALSE(shared->accept(problemFor("strict.example", "leaf")));
    // A private window obeys what normal windows learned, not the reverse.
    EXPECT_TRUE(privateTrust.isStrict("strict.example"));
    privateTrust.noteStrictTransportSecurity("max-age=100", "private.example");
    EXPECT_FALSE(shared->isStrict("private.example"));
    g_object_unref(one);
    g_object_unref(two);
}

TEST(SiteTrust, LearnedHostsSurviveARestartUntilTheyExpire) {
    TempFolder temp;
    auto file = temp / "strict-transport.json";
    Clock clock;
    {
        // The inner block ends this instance before the second one reads the file, as a restart
        // would.
        SiteTrust trust(nullptr, clock.function(), file);
        trust.noteStrictTransportSecurity("max-age=1000; includeSubDomains", "kept.example");
        trust.noteStrictTransportSecurity("max-age=50", "short.example");
        // Lifetimes past ten years are cut to ten, so the stored date stays writable.
        trust.noteStrictTransportSecurity("max-age=250000000000", "long.example");
        trust.noteStrictTransportSecurity("max-age=99999999999999999999", "longer.example");
    }
    // Only the owner may read or write the file, since it tells which sites were visited.
    EXPECT_EQ(testing::mode(file), 0600u);
    // Taken before the clock moves, because a lifetime counts from when the header was noted. The
    // 100 seconds that follow outlast the 50 of short.example but not the 1,000 of kept.example.
    Date start = clock.time;
    clock.time += 100s;
    SiteTrust restarted(nullptr, clock.function(), file);
    EXPECT_TRUE(restarted.isStrict("a.kept.example"));
    EXPECT_FALSE(restarted.isStrict("short.example"));
    for (const char* host : {"long.example", "longer.example"}) {
        // Checked first because at throws when the host is missing.
        ASSERT_TRUE(restarted.strictHosts().contains(host)) << host;
        EXPECT_EQ(restarted.strictHosts().at(host).until, start + 24h * 3650) << host;
    }
    // A host read back from the file refuses an exception just like one learned in this run.
    EXPECT_FALSE(restarted.accept(problemFor("kept.example", "leaf")));
}

TEST(SiteTrust, ADamagedStoreIsLeftAsItWas) {
    TempFolder temp;
    auto file = temp / "strict-transport.json";
    testing::writeFile(file, "{not json");
    SiteTrust trust(nullptr, vesk::now, file);
    ASSERT_TRUE(trust.storageProblem());
    // The host is still learned in memory, but nothing is written, so the damaged file keeps its
    // content.
    trust.noteStrictTransportSecurity("max-age=100", "example.org");
    EXPECT_TRUE(trust.isStrict("example.org"));
    EXPECT_EQ(testing::readFile(file), "{not json");
}

}  // namespace
}  // namespace vesk
