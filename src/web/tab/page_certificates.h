#pragma once
// The certificate commands of a web tab: visiting a site past its certificate failure, after the
// user confirms, and the certificate of a failure or of the shown https page in a window.

#include "web/tab/tab_page.h"

namespace vesk::web {

class PageCertificates {
public:
    explicit PageCertificates(TabPage& page) : page_(page) {}
    PageCertificates(const PageCertificates&) = delete;
    PageCertificates& operator=(const PageCertificates&) = delete;

    // Asks before the visit; the visit goes ahead on the user's yes.
    void confirmVisitDespiteCertificate();
    // The site's refused certificate is accepted for its host in the window's session, and the page loads again.
    void visitDespiteCertificate();
    void showCertificate();

private:
    TabPage& page_;
};

}  // namespace vesk::web
