#include <gtest/gtest.h>

#include "core/addressbar/address_display.h"
#include "core/addressbar/page_error_copy.h"
#include "core/browser/failure_codes.h"

namespace vesk {
namespace {

using Security = AddressDisplay::Security;

TEST(AddressDisplay, ShowsHostPathAndSecurity) {
    struct Case {
        std::string address;
        Security security;
        // The port is shown for local hosts, where it tells one server from another, and left out
        // for the public ones here: localhost:3000 keeps it, example.com:3000 loses it.
        std::string text;
    };
    // Escapes are decoded as UTF-8, so %C3%A9 becomes one "é". An escape that isn't valid, such as
    // %ZZ, stays as written instead of spoiling the rest of the path, and the empty segment in
    // b//c is skipped. Text that can't be read as an address is shown unchanged.
    const std::vector<Case> cases{
        {"https://www.example.com/caf%C3%A9/r%C3%A9sum%C3%A9%20two", Security::secure, "example.com / café / résumé two"},
        {"http://localhost:3000/app/", Security::local, "localhost:3000 / app"},
        {"http://example.com:3000/", Security::notSecure, "example.com"},
        {"http://93.184.216.34:8080/x", Security::notSecure, "93.184.216.34 / x"},  // a public address
        {"http://127.0.0.2:8080/", Security::local, "127.0.0.2:8080"},
        {"http://10.1.2.3/", Security::local, "10.1.2.3"},
        {"http://172.16.0.9:81/", Security::local, "172.16.0.9:81"},
        {"http://172.32.0.9:81/", Security::notSecure, "172.32.0.9"},
        {"http://192.168.1.20:3000/", Security::local, "192.168.1.20:3000"},
        {"http://169.254.10.1/", Security::local, "169.254.10.1"},
        {"http://dev.localhost:5173", Security::local, "dev.localhost:5173"},
        {"http://[::1]:8000/", Security::local, "::1:8000"},
        {"HTTPS://WWW.Example.COM", Security::secure, "example.com"},
        {"file://server/share/a.txt", Security::other, "server / share / a.txt"},
        {"not an address", Security::other, "not an address"},
        {"", Security::other, ""},
        {"https://example.com/a%ZZb//c", Security::secure, "example.com / a%ZZb / c"},
    };
    for (const auto& c : cases) {
        AddressDisplay display(c.address);
        EXPECT_EQ(display.security, c.security) << c.address;
        EXPECT_EQ(display.text(), c.text) << c.address;
    }
    // Such text has no path segments, even though text() still returns all of it.
    EXPECT_TRUE(AddressDisplay("not an address").path.empty());
    EXPECT_EQ(AddressDisplay::empty(), AddressDisplay(""));
}

TEST(PageErrorCopy, WordsEachFailureByItsCode) {
    using namespace failure_code;
    struct Case {
        // The failure's own code, which picks the wording. The engine's domain and number are
        // separate and appear in the details alone.
        int code;
        std::string sentence;
        std::string action;
    };
    const std::string url = "https://www.example.com/page";
    // Related codes share a sentence. Reload is offered where trying again may help, and Edit
    // Address where the address itself is in doubt, as with an unknown host or a bad certificate.
    // The bare numbers, 0 among them, have no wording of their own and must end in the general
    // sentence.
    const std::vector<Case> cases{
        {offline, "You’re offline. Connect to the internet, then Reload.", "Reload"},
        {dataNotAllowed, "You’re offline. Connect to the internet, then Reload.", "Reload"},
        {cannotFindHost, "Vesk can’t find example.com. Check the address.", "Edit Address"},
        {dnsLookupFailed, "Vesk can’t find example.com. Check the address.", "Edit Address"},
        {timedOut, "Vesk can’t reach example.com. Check your connection, then Reload.", "Reload"},
        {cannotConnect, "Vesk can’t reach example.com. Check your connection, then Reload.", "Reload"},
        {connectionLost, "Vesk can’t reach example.com. Check your connection, then Reload.", "Reload"},
        {internationalRoamingOff, "Vesk can’t reach example.com. Check your connection, then Reload.", "Reload"},
        {certificateBadDate, "example.com’s certificate isn’t valid, so Vesk didn’t open it. Check the address.",
         "Edit Address"},
        {certificateUnknownRoot, "example.com’s certificate isn’t valid, so Vesk didn’t open it. Check the address.",
         "Edit Address"},
        {secureConnectionFailed, "Vesk can’t open a secure connection to example.com. Try again later.", "Reload"},
        {clientCertificateRequired, "Vesk can’t open a secure connection to example.com. Try again later.", "Reload"},
        {-1002, "Vesk can’t open example.com. Reload to try again.", "Reload"},
        {-1100, "Vesk can’t open example.com. Reload to try again.", "Reload"},
        {0, "Vesk can’t open example.com. Reload to try again.", "Reload"},
        {formNotResent, "This page came from a form. Reload to send the form again.", "Reload"},
        {httpsUnavailable,
         "example.com has no secure connection, so HTTPS-Only Mode did not open it. Continue to HTTP Site to open it "
         "unencrypted, or Reload to try a secure connection again.",
         "Continue to HTTP Site"},
    };
    for (const auto& c : cases) {
        // The engine's domain and number are the same for every row, so a change in wording can
        // come from the code alone.
        PageFailure failure{url, "It failed.", c.code, false, std::nullopt, "g-io-error-quark", 39};
        auto message = PageErrorCopy::message(failure);
        EXPECT_EQ(message.sentence, c.sentence) << c.code;
        EXPECT_EQ(message.action, c.action) << c.code;
        // The flag must agree with the label, or a button reading "Edit Address" would do
        // something else.
        EXPECT_EQ(message.editsAddress, c.action == "Edit Address") << c.code;
        // Made of domain, number and message. The number is the engine's 39, not the code under
        // test.
        EXPECT_EQ(message.details, "g-io-error-quark 39: It failed.") << c.code;
    }
}

// A page a filter list blocked names the list and offers to allow the site, not a reload.
TEST(PageErrorCopy, APageAFilterListBlockedNamesTheList) {
    PageFailure failure{"https://www.example.com/page",
                        "The URL was blocked by a content blocker",
                        failure_code::blockedByContentFilter,
                        false,
                        std::nullopt,
                        "WebKitPolicyError",
                        104};
    // When a list is known its address stands in parentheses; the second case names none, and the
    // sentence closes up without them.
    const std::pair<std::string, std::string> cases[] = {
        {"https://easylist.example/easylist.json",
         "A content filter (https://easylist.example/easylist.json) blocked example.com, so Vesk didn’t open it. "
         "Allow on This Site to open it with its ads and trackers."},
        {"",
         "A content filter blocked example.com, so Vesk didn’t open it. Allow on This Site to open it with its "
         "ads and trackers."},
    };
    for (const auto& [lists, sentence] : cases) {
        // One failure object serves both cases, so its lists must be set before each message is
        // made.
        failure.filterLists = lists;
        auto message = PageErrorCopy::message(failure);
        EXPECT_EQ(message.sentence, sentence) << lists;
        EXPECT_EQ(message.action, "Allow on This Site") << lists;
        EXPECT_FALSE(message.editsAddress);
    }
}

TEST(PageErrorCopy, CrashesAndOddAddresses) {
    // The crash flag outranks the code: cannotFindHost would otherwise ask the user to check the
    // address. The details are a fixed text too, and the failure's own "ended" doesn't appear.
    PageFailure crashed{"http://localhost:3000/", "ended", failure_code::cannotFindHost, true, std::nullopt};
    EXPECT_EQ(PageErrorCopy::message(crashed),
              (PageErrorCopy::Message{"This page stopped. Reload to continue.", "Reload", "WebContent process ended", false}));

    // The site name falls back to the parsed host, then to the address itself.
    PageFailure local{"http://localhost:8080/", "refused", failure_code::cannotConnect, false, std::nullopt};
    EXPECT_EQ(PageErrorCopy::message(local).sentence, "Vesk can’t reach localhost:8080. Check your connection, then Reload.");
    PageFailure bare{"nowhere", "bad", failure_code::unknown, false, std::nullopt};
    // "nowhere" has no host to parse, so the address itself names the site.
    EXPECT_EQ(PageErrorCopy::message(bare).sentence, "Vesk can’t open nowhere. Reload to try again.");
    // Without an engine domain the details are the message alone.
    EXPECT_EQ(PageErrorCopy::message(bare).details, "bad");
}

}  // namespace
}  // namespace vesk
