// The certificate page over real refused certificates on localhost, and visiting anyway.

#include <gtest/gtest.h>

#include "core/trust/certificate_error_copy.h"
#include "support/certificates.h"
#include "support/local_server.h"
#include "support/web_testing.h"
#include "ui/card/card_fixture.h"

namespace vesk::testing {
namespace {

// Each case gets its own server and window, so the hit count and the Go Back check start from
// nothing. The reasons expected on the page come from the same copy functions the app has, while
// the headline and buttons are spelled out.
TEST(CardCertificates, RefusedCertificatesReadAsWordedAndVisitingAnywayLoads) {
    TempFolder folder;
    auto authority = certificates::authority(folder.path(), "throwaway");
    struct Case {
        certificates::Pair pair;
        std::vector<CertificateIssue> issues;
    };
    // The order of the issues matters twice: the vectors are compared whole, and the first entry
    // decides below whether visiting is tried. The expired certificate is valid only through
    // January 2020 and comes from an authority the session doesn't know, hence two issues.
    const std::vector<Case> cases{
        {certificates::selfSigned(folder.path(), "self", "localhost", "DNS:localhost"), {CertificateIssue::selfSigned}},
        {certificates::issued(folder.path(), "expired", authority, "localhost", "DNS:localhost", "20200101000000Z",
                              "20200201000000Z"),
         {CertificateIssue::expired, CertificateIssue::untrustedIssuer}},
        {certificates::selfSigned(folder.path(), "wrong", "other.example", "DNS:other.example"),
         {CertificateIssue::wrongHost, CertificateIssue::selfSigned}},
    };
    // All the cases borrow this one session. It is released after the loop, when each window built
    // on it is already gone.
    WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
    for (const auto& c : cases) {
        LocalServer server(c.pair);
        server.route("/", ServerResponse{200, "text/html", "<title>Secure</title>secure"});
        CardWindow window({.tabs = 1, .session = session, .title = "vesk-card-certificate"});
        auto tab = window.tab(0);
        tab->load(server.url("/"), VisitTransition::typed);
        // Once the certificate cover is up, the failure and its certificate details can be read
        // without a null check.
        ASSERT_TRUE(runUntil([&] { return window.card->cover() == card_rules::PageCover::certificateError; }, 20000));
        const auto& problem = *tab->pageFailure.get()->certificate;
        EXPECT_EQ(problem.issues, c.issues);
        auto& page = *window.card->coverView();
        EXPECT_TRUE(shows(page, "Vesk can’t confirm this is the real localhost."));
        for (const auto& reason : CertificateErrorCopy::reasons(problem, Calendar::current())) {
            EXPECT_TRUE(shows(page, reason)) << reason;
        }
        EXPECT_TRUE(shows(page, CertificateErrorCopy::closing(problem)));
        EXPECT_TRUE(shows(page, "Show Certificate"));
        EXPECT_FALSE(shows(page, "Go Back")) << "a first page has nothing to go back to";
        ASSERT_TRUE(shows(page, "Visit this site anyway"));
        // Only the first case goes on. The third is self-signed too, but has wrongHost in front.
        if (c.issues.front() != CertificateIssue::selfSigned) continue;

        // Visiting warns first; "Visit Site" loads the page.
        EXPECT_TRUE(press(page, "Visit this site anyway"));
        GtkWindow* alert = nullptr;
        ASSERT_TRUE(runUntil([&] { return (alert = windowOver(window.window.gobj())) != nullptr; }));
        // The handshake was refused before any request was sent, so the route is still untouched
        // while the alert waits.
        EXPECT_EQ(server.hits("/"), 0);
        // The response is sent straight to the dialog, without finding and clicking its button.
        gtk_dialog_response(GTK_DIALOG(alert), 0);
        EXPECT_TRUE(runUntil([&] { return tab->title.get() == "Secure"; }, 20000));
        EXPECT_TRUE(runUntil([&] { return window.card->cover() == card_rules::PageCover::nothing; }));
        EXPECT_EQ(window.card->host().shownPage(), GTK_WIDGET(window.page(0)->view()));
    }
    g_object_unref(session);
}

}  // namespace
}  // namespace vesk::testing
