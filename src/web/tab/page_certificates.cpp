/*
 * Takes a tab past a refused certificate once the user agrees, and shows the certificate behind a
 * failure or a page. The question and the visit each read the tab's current failure, so one that
 * has gone or changed while the dialog was open is judged anew. A visit records the acceptance,
 * then tells the engine, then loads again.
 */
#include "web/tab/page_certificates.h"

#include "web/tab/certificate_panel.h"
#include "web/tab/question_dialog.h"
#include "web/tab/tab_addresses.h"

namespace vesk::web {

using namespace tab_addresses;

void PageCertificates::confirmVisitDespiteCertificate() {
    BrowserTab& tab = page_.tab();
    auto failure = tab.pageFailure.get();
    if (!failure || !failure->certificate || !failure->certificate->allowsVisit()) return;
    const std::string& host = failure->certificate->host;
    std::string detail = "Someone on your network could read or change what you send to " + host +
                         ", including passwords. Vesk opens it without this warning until you quit.";
    // The answer may come after this method returns, so the callback touches the object only while
    // the page lives. The choice is the button's index: 0 is Visit Site, 1 is Cancel.
    question_dialog::ask(page_.window(), "Visit " + host + " anyway?", detail, {"Visit Site", "Cancel"},
                         [this, alive = page_.alive()](int choice) {
                             if (auto page = alive.lock(); page && choice == 0) visitDespiteCertificate();
                         });
}

void PageCertificates::visitDespiteCertificate() {
    BrowserTab& tab = page_.tab();
    if (tab.agentOwner) return;
    auto failure = tab.pageFailure.get();
    if (!failure || !failure->certificate || !failure->certificate->allowsVisit()) return;
    const auto& problem = *failure->certificate;
    // A refusal here ends the visit before the engine is given its exception.
    if (!tab.siteTrust->accept(problem)) return;
    // The engine accepts exactly this certificate for this host, in this window's session only.
    webkit_network_session_allow_tls_certificate_for_host(webkit_web_view_get_network_session(page_.view()),
                                                          problem.trust.get(), problem.host.c_str());
    // Comes last, because the engine must hold the exception before the page is requested again.
    tab.retry();
}

// The refused certificate of a failure, else the one the shown page came with over https.
void PageCertificates::showCertificate() {
    BrowserTab& tab = page_.tab();
    GtkWindow* parent = page_.window();
    // A failure without a certificate shows no panel; it does not fall back to the view's own
    // certificate.
    if (auto failure = tab.pageFailure.get()) {
        if (failure->certificate) showCertificatePanel(*failure->certificate, parent);
        return;
    }
    GTlsCertificate* certificate = nullptr;
    GTlsCertificateFlags errors = G_TLS_CERTIFICATE_NO_FLAGS;
    std::string address = viewURI(page_.view());
    auto host = hostOf(address);
    if (schemeOf(address) != "https" || !host || !webkit_web_view_get_tls_info(page_.view(), &certificate, &errors))
        return;
    if (auto shown = CertificateProblem::make(*host, certificate, errors, false)) showCertificatePanel(*shown, parent);
}

}  // namespace vesk::web
