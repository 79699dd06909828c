#pragma once
// The pages the card shows in place of a page that failed: the page error view (one sentence,
// one action, details folded away) and the certificate error page.

#include <functional>

#include <gtkmm/box.h>
#include <sigc++/connection.h>

#include "core/browser/browser_tab.h"

namespace vesk {

class PageErrorView : public Gtk::Box {
public:
    PageErrorView(const PageFailure& failure, std::function<void()> reload, std::function<void()> editAddress);
};

// Visiting anyway, going back and the certificate panel are the tab's own commands.
struct CertificateCommands {
    std::function<void()> visitAnyway;
    std::function<void()> goBack;
    std::function<void()> showCertificate;
};

class CertificateErrorView : public Gtk::Box {
public:
    CertificateErrorView(const TabPointer& tab, const PageFailure& failure, const CertificateProblem& problem,
                         CertificateCommands commands);
    ~CertificateErrorView() override;

private:
    void updateButtons();

    std::weak_ptr<BrowserTab> tab_;
    Gtk::Box buttons_{Gtk::Orientation::HORIZONTAL, 8};
    bool allowsVisit_;
    CertificateCommands commands_;
    sigc::connection observation_;
};

}  // namespace vesk
