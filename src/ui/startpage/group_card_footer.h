#pragma once
// The footer of a start page group card: Ask, Compare, Make a tab group, Fold and Close all, in the
// first of its rows that fits the card; when even the shortest does not, that row in two lines.

#include <functional>

#include <giomm/menumodel.h>
#include <gtkmm/widget.h>

namespace vesk {

struct GroupCardFooterActions {
    bool offersCompare = false;
    bool offersTabGroup = false;
    std::function<void()> ask;
    std::function<void()> compare;
    std::function<void()> makeTabGroup;
    std::function<void()> fold;
    std::function<void()> closeAll;
    // The card's menu, offered as More when "Make a tab group" has no room.
    Glib::RefPtr<Gio::MenuModel> more;
};

Gtk::Widget* groupCardFooter(const GroupCardFooterActions& actions);

}  // namespace vesk
