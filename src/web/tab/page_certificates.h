#pragma once
// The certificate commands of a web tab: visiting a site past its certificate failure, after the
// user confirms, and the certificate of a failure or of the shown https page in a window.

#include "web/tab/tab_part.h"

namespace vesk::web {

class PageCertificates : TabPart {
public:
    using TabPart::TabPart;

    // Asks before the visit; the visit goes ahead on the user's yes.
    void confirmVisitDespiteCertificate();
    // The site's refused certificate is accepted for its host in the window's session, and the page loads again.
    void visitDespiteCertificate();
    void showCertificate();

private:
};

}  // namespace vesk::web
