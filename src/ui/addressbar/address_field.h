#pragma once
// The address bar of one tab: the editable field with inline completion, the suggestion list
// under it with the engine's suggestions, and at rest a label of the tab's address with its
// security mark, the page's zoom level while it is zoomed and its bookmark star. Opens what the
// user chose in the tab, a new tab or another open tab.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <sigc++/connection.h>

#include "core/addressbar/address_display.h"
#include "core/addressbar/address_history.h"
#include "core/addressbar/address_suggestions.h"
#include "core/base/lifetime.h"
#include "core/browser/browser_model.h"
#include "core/search/search_suggestions.h"
#include "core/toasts/toast_center.h"
#include "ui/addressbar/address_chip.h"
#include "ui/addressbar/search_field_controller.h"
#include "ui/addressbar/suggestion_list.h"
#include "ui/popups/popups_button.h"
#include "ui/reader/reader_button.h"

namespace vesk {

class AddressWords;
class Preferences;

// What the shell does with a tab's web page and the desktop for the field and the page strip.
class PageHost {
public:
    virtual ~PageHost() = default;
    // Gives a tab's page the keyboard focus after the field opened something in it.
    virtual void focusPage(const TabPointer& tab) = 0;
    // The page's forward step (the web view's own).
    virtual void goForward(const TabPointer& tab) = 0;
    // Opens an address with the desktop's handler (the mail link).
    virtual void openExternally(const std::string& address) = 0;
    // Shows the certificate of a tab's page, for a click on the lock.
    virtual void showCertificate(const TabPointer& tab) = 0;
};

// A normal window's field and strip reaching the workspace: typed text and the page go to the
// composer, and the field reaches the dev servers.
class AddressWorkspace {
public:
    virtual ~AddressWorkspace() = default;
    // Puts text into the composer as a task.
    virtual void sendAsTask(const std::string& text) = 0;
    // Asks the composer about the page.
    virtual void askAboutPage() = 0;
    // The running development servers offered for typed text.
    virtual std::vector<AddressSuggestions::Server> devServers(const std::string& text) = 0;
    // The field began (true) or ended editing.
    virtual void editingChanged(bool editing) = 0;
};

// What an address field uses beyond its window.
struct AddressBarServices {
    std::shared_ptr<AddressHistory> history;
    // Removes an address from history; answers the undo.
    std::function<std::function<void()>(const std::string& address)> removeFromHistory;
    ToastCenter* toasts = nullptr;
    Preferences* preferences = nullptr;  // the shared store when none
    // Replaces the engine's suggestions for good (tests and previews).
    std::shared_ptr<SearchSuggestionFetching> suggestionSource;
    // Normal windows only; none leaves out the task rows, the dev servers and the ask pill.
    std::shared_ptr<AddressWorkspace> workspace;
    PageHost* pages = nullptr;  // none leaves the pages as they are
};

class AddressField : public Gtk::Box, private SearchFieldController::Owner {
public:
    static constexpr const char* kPlaceholder = "Search or enter a website";

    AddressField(std::shared_ptr<BrowserModel> browser, AddressBarServices services);
    ~AddressField() override;

    // Shows another tab's address; the list closes.
    void setTab(TabPointer tab);
    const TabPointer& tab() const { return tab_; }

    AddressFieldController& editor() { return search_.editor(); }
    const std::vector<AddressSuggestion>& suggestions() const { return suggestions_; }
    int highlighted() const { return search_.highlighted(); }
    SuggestionList& list() { return list_; }
    Gtk::Popover& listPopover() { return search_.popover(); }
    // Whether the suggestion list is shown or coming; it fades out before it goes.
    bool listShown() const { return search_.motion().open(); }
    Gtk::Box& restingLabel() { return resting_; }
    SearchSuggestionLoader& remote() { return search_.remote(); }
    AddressChip& chip() { return chip_; }
    // At rest on a page: the zoom level (while it is not 100 %), which returns it to actual size,
    // and the star, which bookmarks the page or edits its bookmark.
    Gtk::Button& zoomButton() { return zoom_; }
    Gtk::Button& star() { return star_; }
    // While the page reads as an article; while its scripts' pop-ups were blocked.
    ReaderButton& readerButton() { return reader_; }
    PopupsButton& popupsButton() { return popups_; }

    // The width the resting label needs to show a display's host whole.
    static double addressFloor(const AddressDisplay& display);
    // The chip's room in a field `fieldWidth` wide beside that floor; the maximum before the
    // field is measured (width 0).
    static double chipRoom(double fieldWidth, double floor);
    // The mark beside a tab's https address: the lock only over a verified connection.
    static AddressDisplay::Security connectionSecurity(const BrowserTab& tab);

    // The handler of the text field's commands; true when consumed.
    bool handle(const AddressFieldCommand& command) override;

    void activate(const AddressSuggestion& row, bool newTab);

protected:
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    void typedChanged() override;
    std::vector<AddressSuggestion> makeSuggestions(const std::string& query);
    void answerArrived() override;
    void clearSuggestions();
    std::optional<InlineCompletion> complete(const std::string& text) override;
    void move(int delta);
    void submit(bool newTab);
    bool removeHighlighted();
    void previewHighlighted();
    void showRows();
    void editingChanged() override;
    void focusRequested();
    void focusPageSoon();
    void open(const std::string& text, bool newTab);
    void updateResting();
    // What decides the resting label's marks; the words follow the address in place.
    struct RestingLook {
        AddressDisplay::Security security = AddressDisplay::Security::other;
        bool startTab = false;
        bool placeholder = false;
        bool operator==(const RestingLook&) const = default;
    };
    void buildResting(const RestingLook& look);
    void updateChip();
    void updatePageButtons();
    bool onButton(double x, double y);
    bool onPadlock(double x, double y);
    AddressDisplay restingDisplay() const;
    void followPreferences();
    bool privateWindow() const { return browser_->mode() == BrowsingMode::private_; }
    bool suggestionsOn() const;
    SearchEngine engine() const;
    std::optional<SearchEngineOffer> engineOffer() const;
    void addSearchEngine(std::string description);
    const std::string& url() const;

    std::shared_ptr<BrowserModel> browser_;
    AddressBarServices services_;
    Preferences& preferences_;
    TabPointer tab_;
    Gtk::Overlay layers_;
    SearchFieldController search_{*this, preferences_, services_.suggestionSource};
    AddressFieldController& editor_ = search_.editor();
    Gtk::Text& text_ = search_.text();
    Gtk::Box resting_{Gtk::Orientation::HORIZONTAL, 8};
    std::optional<RestingLook> restingLook_;  // none: built anew at the next update
    AddressWords* words_ = nullptr;           // in resting_ while it shows an address
    Gtk::Widget* padlock_ = nullptr;          // in resting_ while the page came over a verified connection
    AddressChip chip_;
    PopupsButton popups_;
    ReaderButton reader_;
    Gtk::Button zoom_;
    Gtk::Button star_;
    SuggestionList list_;
    std::vector<AddressSuggestion> suggestions_;
    int fieldWidth_ = 0;
    bool switchingTab_ = false;
    Subscriptions connections_;
    Subscriptions tabConnections_;
    Lifetime life_;
};

}  // namespace vesk
