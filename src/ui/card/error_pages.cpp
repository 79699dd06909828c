#include "ui/card/error_pages.h"

#include <gtkmm/button.h>
#include <gtkmm/expander.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "core/addressbar/page_error_copy.h"
#include "core/trust/certificate_error_copy.h"
#include "core/wording/calendar.h"
#include "ui/design/controls.h"
#include "ui/design/text_scale.h"

namespace vesk {
namespace error_page {

// The page's paper with a centred column; its labels wrap within the column's width.
Gtk::Box* column(Gtk::Box& page) {
    page.add_css_class("vesk-error-page");
    page.set_hexpand(true);
    page.set_vexpand(true);
    auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 14);
    inner->set_halign(Gtk::Align::CENTER);
    inner->set_valign(Gtk::Align::CENTER);
    inner->set_vexpand(true);
    inner->set_margin(24);
    inner->set_name("error-column");
    page.append(*inner);
    return inner;
}

Gtk::Label* wrapped(const std::string& text, const std::string& kind, int maxWidth) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->add_css_class(kind);
    label->set_wrap(true);
    label->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    label->set_justify(Gtk::Justification::CENTER);
    // About 7 points a character at these sizes.
    label->set_max_width_chars(maxWidth / 7);
    return label;
}

Gtk::Image* symbol(const std::string& name) {
    auto* image = vesk_controls::iconGlyph(name, vesk_text_scale::pt(22));
    image->add_css_class("symbol");
    return image;
}

Gtk::Expander* details(const std::string& text) {
    auto* expander = Gtk::make_managed<Gtk::Expander>("Details");
    expander->set_expanded(false);
    expander->set_halign(Gtk::Align::CENTER);
    auto* body = Gtk::make_managed<Gtk::Label>(text);
    body->add_css_class("details");
    body->set_selectable(true);
    body->set_wrap(true);
    body->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    body->set_max_width_chars(360 / 7);
    body->set_xalign(0);
    body->set_margin_top(4);
    expander->set_child(*body);
    return expander;
}

Gtk::Button* button(const std::string& title, VeskButtonStyle::Kind kind, std::function<void()> action) {
    auto* made = vesk_controls::button({title}, {kind, VeskButtonStyle::Size::regular});
    made->set_focus_on_click(false);
    made->signal_clicked().connect([action] {
        if (action) action();
    });
    return made;
}

}  // namespace error_page

using namespace error_page;

PageErrorView::PageErrorView(const PageFailure& failure, std::function<void()> reload, std::function<void()> editAddress)
    : Gtk::Box(Gtk::Orientation::VERTICAL) {
    set_name("page-error");
    auto copy = PageErrorCopy::message(failure);
    auto* inner = column(*this);
    inner->append(*symbol("exclamationmark.circle"));
    auto* sentence = wrapped(copy.sentence, "message", 420 - 48);
    sentence->add_css_class("ink");
    inner->append(*sentence);
    auto* action = button(copy.action, VeskButtonStyle::Kind::secondary, copy.editsAddress ? editAddress : reload);
    action->set_halign(Gtk::Align::CENTER);
    inner->append(*action);
    inner->append(*details(copy.details));
}

CertificateErrorView::CertificateErrorView(const TabPointer& tab, const PageFailure& failure,
                                           const CertificateProblem& problem, CertificateCommands commands)
    : Gtk::Box(Gtk::Orientation::VERTICAL), tab_(tab), allowsVisit_(problem.allowsVisit()), commands_(std::move(commands)) {
    set_name("certificate-error");
    auto* inner = column(*this);
    inner->append(*symbol("lock.trianglebadge.exclamationmark"));
    auto* headline = wrapped(CertificateErrorCopy::headline(problem), "headline", 460 - 48);
    headline->add_css_class("ink");
    inner->append(*headline);
    auto* reasons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
    for (const auto& reason : CertificateErrorCopy::reasons(problem, Calendar::current())) {
        auto* line = wrapped(reason, "reason", 460 - 48);
        line->add_css_class("ink");
        reasons->append(*line);
    }
    auto* closing = wrapped(CertificateErrorCopy::closing(problem), "reason", 460 - 48);
    closing->add_css_class("ink2");
    reasons->append(*closing);
    inner->append(*reasons);
    buttons_.set_halign(Gtk::Align::CENTER);
    inner->append(buttons_);
    inner->append(*details(PageErrorCopy::details(failure)));
    if (tab) observation_ += tab->canGoBack.observe([this] { updateButtons(); });
    updateButtons();
}

void CertificateErrorView::updateButtons() {
    while (Gtk::Widget* child = buttons_.get_first_child()) buttons_.remove(*child);
    auto tab = tab_.lock();
    if (allowsVisit_) buttons_.append(*button("Visit this site anyway", VeskButtonStyle::Kind::quiet, commands_.visitAnyway));
    if (tab && tab->canGoBack.get()) buttons_.append(*button("Go Back", VeskButtonStyle::Kind::primary, commands_.goBack));
    buttons_.append(*button("Show Certificate", VeskButtonStyle::Kind::secondary, commands_.showCertificate));
}

}  // namespace vesk
