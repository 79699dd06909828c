#pragma once
// What a normal window's empty tab shows: the greeting, the start field and the day's facts above
// the window's tabs as cards in the salon, beside "Today in your projects". It owns its model and
// persists nothing.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <giomm/menu.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <sigc++/connection.h>

#include "core/base/lifetime.h"
#include "core/startpagescreen/salon_layout.h"
#include "core/startpagescreen/start_page_model.h"
#include "core/sync/machine_tabs.h"
#include "ui/design/fade.h"
#include "ui/startpage/group_card.h"
#include "ui/startpage/salon_layout_manager.h"
#include "ui/startpage/start_search_field.h"
#include "ui/startpage/start_services.h"

namespace vesk {

class FactsLine;
class GalleryModel;
class KeptPassageLine;
class OrganizeControl;
class SalonCards;
class StartCardActions;
class ToastCenter;

class StartPage : public Gtk::ScrolledWindow, private StartSearchField::FrameHost, private GroupCard::Host {
public:
    struct Options {
        std::function<Date()> now = [] { return vesk::now(); };
        ToastCenter* toasts = nullptr;
        std::shared_ptr<SearchSuggestionFetching> suggestionSource;  // the search engine's when none
        std::function<Gtk::Widget*()> frameSpace;  // the space the composer's send flies in, asked each time
        GalleryModel* gallery = nullptr;           // today's painting, for the grain of the projects card
        std::function<void()> addFolder;           // asks for a folder to add as a project
        // What the user's other machines have open, while the Library syncs; none leaves the card out.
        Published<std::vector<MachineTabs>>* otherMachines = nullptr;
    };
    StartPage(std::shared_ptr<BrowserModel> browser, StartPageServices shared, Options options);
    ~StartPage() override;

    // For a page made before its first show: it waits as a page hidden after a show does, and
    // catches up when shown.
    void waitUnseen();

    StartPageModel& model() { return *model_; }
    StartSearchField* field() { return field_; }
    const Gtk::Label& greeting() const { return greeting_; }
    FactsLine* facts() { return facts_; }
    KeptPassageLine* keptLine() { return kept_; }
    OrganizeControl* organizer() { return organizer_; }
    // The salon's card kept under `id` (a card's id; "closed" and "today" for those cards).
    Gtk::Widget* cardWidget(const std::string& id) const;
    // Side padding and hero height for the current size.
    double padding() const;
    double heroHeight() const;
    const Gtk::Widget& hero() const { return hero_; }
    // The field's last frame in the window's space; the composer's send flies from it.
    const Rect& fieldFrame() const { return fieldFrame_; }
    // The cards are on their way to new places.
    bool tidying() const { return salonLayout_ && salonLayout_->motion().moving(VeskFade::now()); }
    // Whether the greeting's and the closed ages' clocks run (only while the page is mapped).
    bool clocksRunning() const { return !clocks_.empty(); }

protected:
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    void shown();
    void hidden();
    void settle();
    void startClocks();
    void stopClocks();
    void tick();
    // A card kept across changes and what it was built from; a group card updates itself.
    struct KeptCard {
        Gtk::Widget* widget = nullptr;
        std::any inputs;
    };
    bool organizing() const;
    void showAllRows(const std::string& cardID) override;
    void rebuildCards();
    void rebuildFacts();
    // The card under `key` while it was built from equal `inputs`, else a new one from `make`.
    template <typename Inputs, typename Make>
    Gtk::Widget* keep(std::map<std::string, KeptCard>& before, const std::string& key, const Inputs& inputs, Make make);
    Gtk::Widget* keepGroupCard(std::map<std::string, KeptCard>& before, const StartGroupCard& card);
    void fadeIn(std::vector<Gtk::Widget*> made);
    void fadeOut(std::vector<Gtk::Widget*> gone);
    void dropLeaving();
    void tidy(const std::vector<StartGroupCard>& cards);
    static std::vector<std::string> cardIDs(const std::vector<StartGroupCard>& cards);
    std::vector<std::string> foldedIDs() const;
    Gtk::Widget* tabsActions();
    void arrangeHeader(int width);
    Gtk::Widget* todayCard();
    void openThread(const std::string& threadID) override;
    void bindComposer(bool onlyWhenBound);
    Gtk::Widget* frameSpace() override;
    void fieldMoved(const Rect& frame) override;
    void registerFieldFrame(const Rect& frame);
    void releaseFieldFrame();
    void answerThread(const std::string& threadID);

    std::shared_ptr<BrowserModel> browser_;
    StartPageServices shared_;
    Options options_;
    std::unique_ptr<StartPageModel> model_;
    std::unique_ptr<StartCardActions> cardActions_;
    std::unique_ptr<SalonCards> salonCards_;
    Gtk::Box column_{Gtk::Orientation::VERTICAL, 0};
    Gtk::Box hero_{Gtk::Orientation::VERTICAL, 0};
    Gtk::Label greeting_;
    StartSearchField* field_ = nullptr;
    FactsLine* facts_ = nullptr;
    KeptPassageLine* kept_ = nullptr;
    Gtk::Box tabs_{Gtk::Orientation::VERTICAL, 0};
    Gtk::Box header_{Gtk::Orientation::HORIZONTAL, 16};
    Gtk::Box title_{Gtk::Orientation::HORIZONTAL, 10};
    Gtk::Box headerGap_;
    Gtk::Box actions_{Gtk::Orientation::HORIZONTAL, 18};
    OrganizeControl* organizer_ = nullptr;
    Gtk::Label summary_;
    Gtk::Box salon_{Gtk::Orientation::VERTICAL, 0};
    Glib::RefPtr<SalonLayoutManager> salonLayout_;
    std::vector<std::string> shownCardIDs_, shownFoldedIDs_;
    FrameTick moveTick_;
    std::vector<Gtk::Widget*> leaving_;  // cards fading out
    VeskFade leave_{0};
    FrameTick leaveTick_;
    std::set<std::string> expanded_;         // cards that show all their rows
    std::map<std::string, KeptCard> cards_;  // by key, in no order
    bool built_ = false;                     // cards made after the first build fade in
    bool cardsStale_ = false;                // changed while hidden
    bool waited_ = false;                    // hidden since the last show
    bool countedVisible_ = false;            // the grouping counts this page as shown
    std::vector<Gtk::Widget*> appearing_;
    VeskFade appear_{1};
    FrameTick appearTick_;
    Rect fieldFrame_{};
    Subscriptions connections_;
    Subscriptions clocks_;
    Lifetime life_;
};

}  // namespace vesk
