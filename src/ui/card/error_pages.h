#pragma once
// The pages the card shows in place of a page that failed: the page error view (one sentence,
// one action, details folded away) and the certificate error page.

#include <functional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/expander.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "core/base/lifetime.h"
#include "core/browser/browser_tab.h"
#include "ui/design/controls.h"

namespace vesk {

// The parts every page in place of a failed page is made of.
namespace error_page {
// The page's paper with a centred column (spacing 14, 24 pt padding); returns the column.
Gtk::Box* column(Gtk::Box& page);
// Centred text wrapping within `maxWidth` points.
Gtk::Label* wrapped(const std::string& text, const std::string& kind, int maxWidth);
// A 22 pt symbol, hidden from screen readers.
Gtk::Image* symbol(const std::string& name);
// "Details", closed, over selectable technical text.
Gtk::Expander* details(const std::string& text);
// A regular button without a focus ring on click.
Gtk::Button* button(const std::string& title, VeskButtonStyle::Kind kind, std::function<void()> action);
}  // namespace error_page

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

private:
    void updateButtons();

    std::weak_ptr<BrowserTab> tab_;
    Gtk::Box buttons_{Gtk::Orientation::HORIZONTAL, 8};
    bool allowsVisit_;
    CertificateCommands commands_;
    Subscriptions observation_;
};

}  // namespace vesk
