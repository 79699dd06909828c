/*
 * Checks the rules a tab applies without needing a page: zoom steps, the referrer of a download,
 * the document that shows a page's source, the notices for links to other apps, and the text of
 * the sign-in sheet. Each test passes plain values in and compares what comes back, so none needs
 * a view or the main loop.
 */
#include <gtest/gtest.h>

#include "web/tab/page_rules.h"
#include "web/tab/sign_in.h"

namespace vesk {
namespace {

using namespace web;

// A level between two steps goes to its neighbour in the asked direction: 1.05 goes up to 1.1 and
// down to 1.0. At the ends, 3.0 upwards and 0.5 downwards, there is no step to take. The doubles
// are compared exactly, so the answer has to be the step's own value and not a rounded sum.
TEST(PageRules, ZoomMovesInFixedSteps) {
    struct Case {
        double from;
        int direction;
        std::optional<double> to;
    };
    const std::vector<Case> cases{{1.0, 1, 1.1},  {1.1, 1, 1.25},          {1.0, -1, 0.9}, {3.0, 1, std::nullopt},
                                  {0.5, -1, std::nullopt}, {1.05, 1, 1.1}, {1.05, -1, 1.0}, {0.67, 1, 0.75}};
    for (const auto& c : cases) EXPECT_EQ(page_rules::zoomStep(c.from, c.direction), c.to) << c.from << " " << c.direction;
    EXPECT_EQ(page_rules::clampedZoom(5.0), 3.0);
    EXPECT_EQ(page_rules::clampedZoom(0.1), 0.5);
}

// From https to http nothing is sent. Within one origin the address goes without name, password
// and fragment; to another origin just the origin goes, and a different port already makes another
// origin. A page or target that is not on the web gives no referrer.
TEST(PageRules, DownloadReferrers) {
    const std::vector<std::tuple<std::string, std::string, std::optional<std::string>>> cases{
        {"http://a.example/file", "https://a.example/page", std::nullopt},
        {"https://a.example/file", "https://user:pw@A.example/page?q=1#frag", "https://A.example/page?q=1"},
        {"https://b.example/file", "https://a.example:8443/page", "https://a.example:8443/"},
        {"https://a.example:8443/file", "https://a.example/page", "https://a.example/"},
        {"https://a.example/file", "file:///tmp/page.html", std::nullopt},
        {"data:text/plain,x", "https://a.example/page", std::nullopt},
    };
    for (const auto& [target, page, expected] : cases) EXPECT_EQ(page_rules::referrer(target, page), expected) << target;
}

// The markup must stay text: its own closing pre tag is escaped, so it cannot end the element it
// is shown in, and the policy in the document allows no scripts.
TEST(PageRules, SourceDocumentsShowMarkupAsText) {
    std::string markup = "<pre>x</pre><script>alert(1)</script>";
    auto document = page_rules::sourceDocument(markup, "A & B", "https://a.example/", 5'000'000);
    EXPECT_NE(document.find("&lt;/pre&gt;&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_EQ(document.find("<script>"), std::string::npos);
    EXPECT_NE(document.find("default-src 'none'; style-src 'unsafe-inline'"), std::string::npos);
    EXPECT_NE(document.find("<title>Source of A &amp; B</title>"), std::string::npos);
    EXPECT_EQ(document.find("class=note"), std::string::npos);

    auto cut = page_rules::sourceDocument(std::string(5'000'001, 'x'), "t", "a", 5'000'000);
    EXPECT_NE(cut.find("The first 5 million characters are shown."), std::string::npos);
    EXPECT_EQ(cut.find(std::string(5'000'001, 'x')), std::string::npos);
    // The limit itself still fits: 5,000,000 characters come whole and without a note, one more is
    // cut and gets it.
    EXPECT_EQ(page_rules::sourceDocument(std::string(5'000'000, 'x'), "t", "a", 5'000'000).find("class=note"), std::string::npos);
    // A limit that is not in whole millions is written out with a thousands separator.
    EXPECT_NE(page_rules::sourceDocument(std::string(2000, 'y'), "t", "a", 1234).find("The first 1,234"), std::string::npos);
    EXPECT_EQ(page_rules::escapeHTML("<a href=\"x\">'&'</a>"), "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
}

// The scheme is compared without regard to case. An app's name matters for mailto but not for
// file, where the notice stays the same although a name is given.
TEST(PageRules, ExternalLinkNotices) {
    EXPECT_EQ(page_rules::externalLinkNotice("DATA", std::nullopt), "To save this link, right-click it and choose Download Linked File.");
    EXPECT_EQ(page_rules::externalLinkNotice("file", "x"), "Open local files from Files.");
    EXPECT_EQ(page_rules::externalLinkNotice("mailto", std::nullopt), "No app on this computer opens mailto: links.");
    EXPECT_EQ(page_rules::externalLinkNotice("mailto", "Mail"), "This link opens in Mail.");
}

// The third value says whether the connection is secure and the fourth whether this is a retry. A
// retry puts its sentence first, a realm is named in quotes, and the warning about other people on
// the network comes just for the connection that is not secure.
TEST(SignInRequest, TheSheetSaysWhatTheRequestIs) {
    SignInRequest plain{"intranet:8080", std::nullopt, false, false, std::nullopt};
    EXPECT_EQ(plain.message(),
              "intranet:8080 asks for your name and password. This connection isn\u2019t secure, so others on the "
              "network can read the password. Vesk keeps them until you quit.");
    SignInRequest again{"example.org", "Staff", true, true, "ann"};
    EXPECT_EQ(again.message(),
              "That name and password weren\u2019t accepted. Enter them again. example.org asks for your name and "
              "password for \u201cStaff\u201d. Vesk keeps them until you quit.");
}

}  // namespace
}  // namespace vesk
