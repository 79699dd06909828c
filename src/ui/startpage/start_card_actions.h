#pragma once
// What a start page card's buttons and menu items do: ask about its tabs, compare them, make them
// a tab group, fold them away or close them all, the last two with Undo. The menu items name their
// card; it is looked up as it is when one is chosen, and nothing happens once it is gone.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <giomm/menu.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/widget.h>

#include "core/base/published.h"
#include "core/startpagescreen/start_cards.h"
#include "ui/startpage/group_card_footer.h"
#include "ui/startpage/start_services.h"

namespace vesk {

class ToastCenter;

class StartCardActions {
public:
    struct Uses {
        std::shared_ptr<BrowserModel> browser;
        const Published<std::vector<StartGroupCard>>& cards;  // the cards the items name
        TabGroupingCoordinator& tabGroups;
        ComposerModel& composer;
        Published<std::optional<std::string>>& targetThreadID;  // cleared: an ask is a new task
        std::shared_ptr<StartPageWorkspace> workspace;
        ToastCenter* toasts = nullptr;
    };

    explicit StartCardActions(Uses uses);

    // The "startcard" actions, for the page to insert.
    Glib::RefPtr<Gio::SimpleActionGroup> group() const { return group_; }
    static Glib::RefPtr<Gio::Menu> menu(const StartGroupCard& card);
    // The menu of the card as it is when the menu opens.
    void attachMenu(Gtk::Widget& widget, const StartGroupCard& card) const;
    // The footer's buttons, each acting on the card as it is when pressed.
    GroupCardFooterActions footer(const StartGroupCard& card);

    // A new task about the card's tabs, never a reply in the thread the composer last wrote to.
    void askAbout(const StartGroupCard& card);
    void compare(const StartGroupCard& card);
    void makeTabGroup(const StartGroupCard& card);
    void fold(const StartGroupCard& card);
    void closeAll(const StartGroupCard& card);

private:
    using Act = void (StartCardActions::*)(const StartGroupCard&);
    void onCard(const std::string& id, Act act);

    Uses uses_;
    Glib::RefPtr<Gio::SimpleActionGroup> group_ = Gio::SimpleActionGroup::create();
};

}  // namespace vesk
