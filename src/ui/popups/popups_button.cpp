/*
 * Shows how many pop-ups the current tab's page has had blocked, and hides itself at zero. setTab
 * moves the observation from the old tab to the new one, update redraws from the count, and allow
 * passes the user's consent to the tab's web page.
 */
#include "ui/popups/popups_button.h"

#include "ui/design/accessibility.h"
#include "ui/design/symbols.h"
#include "web/tab/web_tab.h"

namespace vesk {

std::string PopupsButton::sentenceFor(int count) {
    if (count == 1) return "Vesk blocked a pop-up on this page.";
    return "Vesk blocked " + std::to_string(count) + " pop-ups on this page.";
}

PopupsButton::PopupsButton() {
    set_visible(false);
    glyph_.set_from_icon_name(symbols::iconName("square.stack"));
    face_.append(glyph_);
    face_.append(count_);
    set_child(face_);
    sentence_.set_wrap(true);
    sentence_.set_xalign(0);
    sentence_.set_max_width_chars(34);
    content_.set_margin_top(12);
    content_.set_margin_bottom(12);
    content_.set_margin_start(12);
    content_.set_margin_end(12);
    content_.append(sentence_);
    content_.append(allow_);
    popover_.set_child(content_);
    popover_.set_parent(*this);
    signal_clicked().connect([this] { popover_.popup(); });
    allow_.signal_clicked().connect([this] { allow(); });
}

PopupsButton::~PopupsButton() {
    // Cut first, so no count change calls update on a button being torn down.
    tabConnections_.cut();
    // A popover parented by hand must be unparented by hand before its parent goes.
    popover_.unparent();
}

void PopupsButton::setTab(TabPointer tab) {
    tabConnections_.cut();
    tab_ = std::move(tab);
    popover_.popdown();
    if (tab_) tabConnections_ += tab_->blockedPopups.observe([this] { update(); });
    // Draws the new tab's count at once, and hides the button when there is no tab.
    update();
}

void PopupsButton::update() {
    int count = tab_ ? tab_->blockedPopups.get() : 0;
    set_visible(count > 0);
    if (count <= 0) return popover_.popdown();
    count_.set_text(std::to_string(count));
    sentence_.set_text(sentenceFor(count));
    set_tooltip_text(sentenceFor(count));
    accessibility::label(*this, count == 1 ? "1 pop-up blocked" : std::to_string(count) + " pop-ups blocked");
}

void PopupsButton::allow() {
    popover_.popdown();
    if (auto page = tab_ ? web::WebTab::of(*tab_) : nullptr) page->allowPopups();
}

}  // namespace vesk
