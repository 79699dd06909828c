/*
 * Builds the same footer four times, from the most spacious wording to a two-line form, and gives
 * the candidates to a FirstFitting container in that order. The small helpers make one button or
 * spacer each, the leading and trailing helpers fill a row from them, and oneLine and twoLines set
 * up the rows. A widget can have just one parent, so nothing is shared between candidates: each
 * has its own buttons, and each button holds its own copy of its callback.
 */
#include "ui/startpage/group_card_footer.h"

#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>

#include "ui/design/accessibility.h"
#include "ui/design/activity_glyph.h"
#include "ui/design/controls.h"
#include "ui/design/layouts.h"
#include "ui/design/symbols.h"
#include "ui/startpage/start_card_rows.h"

namespace vesk {
namespace {

Gtk::Label* actionLabel(const std::string& text) { return start_rows::plain(text, {"s125"}); }

// The callback is copied into the click handler, so the caller's actions need not outlive the
// footer. An empty callback makes the click do nothing, and a null help leaves the button without
// a tooltip.
Gtk::Button* actionButton(Gtk::Widget& content, const char* help, const std::function<void()>& act) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_child(content);
    button->add_css_class("vesk-start-action");
    if (help) button->set_tooltip_text(help);
    button->signal_clicked().connect([act] {
        if (act) act();
    });
    accessibility::nameFromContent(*button);
    return button;
}

Gtk::Button* askButton(const std::string& title, const GroupCardFooterActions& actions) {
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    content->append(*Gtk::make_managed<ActivityGlyph>(13, false));
    content->append(*actionLabel(title));
    auto* ask = actionButton(*content, "Ask about these tabs", actions.ask);
    // Set after actionButton has named the button from its content, so the full phrase stands even
    // where the visible title is just "Ask".
    accessibility::label(*ask, "Ask about these tabs");
    return ask;
}

Gtk::Button* symbolButton(const std::string& title, const std::string& symbol, const char* help,
                          const std::function<void()>& act) {
    auto* button = actionButton(*StartActionLabelStyle::label(title, symbol), help, act);
    button->add_css_class("s125");
    return button;
}

// Takes the row's spare width, which pushes whatever follows it to the trailing edge; at least 4
// stays when the row is tight.
Gtk::Widget* gap() {
    auto* made = Gtk::make_managed<Gtk::Box>();
    made->set_hexpand(true);
    made->set_size_request(4, -1);
    return made;
}

Gtk::Widget* moreButton(const GroupCardFooterActions& actions) {
    auto* more = Gtk::make_managed<Gtk::MenuButton>();
    more->set_icon_name(symbols::iconName("ellipsis"));
    more->set_has_frame(false);
    more->set_always_show_arrow(false);
    more->set_size_request(24, 24);
    more->set_tooltip_text("More, including Make a tab group");
    more->add_css_class("vesk-start-action");
    // Without a menu model the button is still made, but has no menu set.
    if (actions.more) more->set_menu_model(actions.more);
    accessibility::nameFromContent(*more);
    return more;
}

// Ask and Compare, leading.
void appendLeading(Gtk::Box& row, const std::string& askTitle, const GroupCardFooterActions& actions) {
    row.append(*askButton(askTitle, actions));
    if (actions.offersCompare)
        row.append(*symbolButton("Compare", "tablecells", "Compare these tabs in a table", actions.compare));
}

// Make a tab group when shown, Fold, Close all and, when Make has no room, More; trailing.
void appendTrailing(Gtk::Box& row, bool showsMake, const GroupCardFooterActions& actions) {
    // Make and More exclude each other: with offersTabGroup set, showsMake picks which of the two
    // appears, and without it neither does.
    if (showsMake && actions.offersTabGroup) {
        auto* make = actionButton(*actionLabel("Make a tab group"), "Keep these tabs together in your tab list", actions.makeTabGroup);
        row.append(*make);
    }
    row.append(*symbolButton("Fold", "line.3.horizontal", "Fold these tabs away; they wait here until you restore them",
                             actions.fold));
    row.append(*actionButton(*actionLabel("Close all"), nullptr, actions.closeAll));
    if (!showsMake && actions.offersTabGroup) row.append(*moreButton(actions));
}

Gtk::Widget* oneLine(const std::string& askTitle, bool showsMake, const GroupCardFooterActions& actions) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 2);
    appendLeading(*row, askTitle, actions);
    row->append(*gap());
    appendTrailing(*row, showsMake, actions);
    return row;
}

// The gap comes first in the second row, so Fold, Close all and More sit at the trailing edge
// under the leading buttons.
Gtk::Widget* twoLines(const GroupCardFooterActions& actions) {
    auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    auto* first = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 2);
    appendLeading(*first, "Ask", actions);
    lines->append(*first);
    auto* second = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 2);
    second->append(*gap());
    appendTrailing(*second, false, actions);
    lines->append(*second);
    return lines;
}

}  // namespace

Gtk::Widget* groupCardFooter(const GroupCardFooterActions& actions) {
    auto* footer = Gtk::make_managed<FirstFitting>();
    footer->set_margin_top(8);
    // The order is the preference: the second candidate swaps Make a tab group for More, the third
    // also shortens the Ask title, and the two-line form comes last as the fallback.
    footer->add(*oneLine("Ask about these tabs", true, actions));
    footer->add(*oneLine("Ask about these tabs", false, actions));
    footer->add(*oneLine("Ask", false, actions));
    footer->add(*twoLines(actions));
    return footer;
}

}  // namespace vesk
