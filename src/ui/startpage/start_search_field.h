#pragma once
// The start page's one field: searches, opens addresses, switches to tabs and sends the typed
// text as a task. Its list hangs under it in a popover that never takes the keys from the field:
// the address bar's rows, then (or after the first row) the rows that send the text to a project,
// as a question, or to the catch-all folder. A send that may edit files asks first on a card.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <sigc++/connection.h>

#include "core/base/async.h"
#include "core/base/geometry.h"
#include "core/base/lifetime.h"
#include "core/browser/browser_model.h"
#include "core/search/search_suggestions.h"
#include "core/startpagescreen/start_suggestions.h"
#include "ui/addressbar/search_field_controller.h"
#include "ui/startpage/start_services.h"

namespace vesk {

class Preferences;
struct SealBook;
class ToastCenter;

class StartSearchField : public Gtk::Box, private SearchFieldController::Owner {
public:
    // Where the field tells its frame: the composer's send flies from it.
    class FrameHost {
    public:
        virtual ~FrameHost() = default;
        // Asked each time: the window can replace that space (a new text size rebuilds it).
        virtual Gtk::Widget* frameSpace() = 0;
        // The field's frame in `frameSpace()`'s coordinates, when shown and whenever it moves.
        virtual void fieldMoved(const Rect& frame) = 0;
    };

    struct Services {
        HistoryModel* history = nullptr;        // the address rows' history
        std::optional<StartSendServices> send;  // none in a private window: no sends, servers or drafts
        Lifetime::Watch alive;                  // ends with the two above
        ToastCenter* toasts = nullptr;
        Preferences* preferences = nullptr;  // the shared store when none
        // Replaces the search engine's suggestions (tests and previews).
        std::shared_ptr<SearchSuggestionFetching> suggestionSource;
        FrameHost* frameHost = nullptr;  // none tells the frame to no one
    };

    static constexpr double kHeight = 54, kRowHeight = 36;

    StartSearchField(std::shared_ptr<BrowserModel> browser, Services services);
    ~StartSearchField() override;

    AddressFieldController& editor() { return search_.editor(); }
    const std::vector<StartFieldRow>& rows() const { return rows_; }
    int highlighted() const { return search_.highlighted(); }
    const std::optional<StartSendRow>& consent() const { return consent_; }
    // The list or the consent card, while it shows or fades out.
    Gtk::Popover& listPopover() { return search_.popover(); }
    const PopoverMotion& listMotion() const { return search_.motion(); }
    // The room the host leaves below the field; it sets how many rows show.
    void setListRoom(double room);
    // Focuses the field an idle later, so the page is in its window by then.
    void focusSoon();
    // Tells the host the field's frame when it moved. Shown, the field tells it itself; a box is
    // not told its own allocation, so the page calls this after each of its own.
    void tellFrame();

private:
    // The shared models while they last: a start page waiting to be disposed can outlive them.
    HistoryModel* history() const;
    const StartSendServices* sender() const;
    bool privateWindow() const;
    bool showsSelectedStartTab() const;
    bool showsSend() const;
    // The send rows follow the first row: the text reads like a task or a question, or names a project.
    bool sendLeads() const;
    void takeDraft();
    // Another empty tab selected under the same page: the text typed stays with the tab it was typed in.
    void selectionChanged();
    // Hands what the field holds to the composer when it held anything for its tab.
    void keepDraft();
    void typedChanged() override;
    void editingChanged() override;
    void answerArrived() override;
    void refresh(const std::string& text);
    void rebuildRows();
    std::vector<AddressSuggestion> addressRows(const std::string& text);
    std::vector<StartSendRow> sendRows(const std::string& text);
    std::optional<InlineCompletion> complete(const std::string& text) override;
    void showRows();
    Gtk::Widget* sendRowView(const StartSendRow& row, const SealBook& book, bool highlighted, bool shortcut);
    // The seals of the send rows: the shared project seals, else a book of the rows' projects.
    SealBook sendSeals() const;
    Gtk::Widget* consentCard(const StartSendRow& row);
    bool handle(const AddressFieldCommand& command) override;
    // The row Return takes before the arrows move: the first send row when the text reads as a task, else the first.
    int leadingRow() const;
    void move(int delta);
    void submit(bool newTab);
    void open(const std::string& text, bool newTab);
    void activate(const StartFieldRow& row, bool newTab);
    void pick(const StartSendRow& row);
    void sendRow(const StartSendRow& row, std::optional<AgentAccess> access);
    bool removeHighlighted();
    void finish();

    std::shared_ptr<BrowserModel> browser_;
    Services services_;
    Preferences& preferences_;
    SearchFieldController search_{*this, preferences_, services_.suggestionSource};
    AddressFieldController& editor_ = search_.editor();
    Gtk::Text& text_ = search_.text();
    Gtk::Box list_{Gtk::Orientation::VERTICAL, 0};
    std::vector<AddressSuggestion> address_;
    std::vector<StartSendRow> send_;
    std::vector<StartFieldRow> rows_;
    // The user moved the highlight since the text changed; until then it rests on `leadingRow()`.
    bool moved_ = false;
    bool revealed_ = false;
    std::optional<StartSendRow> consent_;
    bool returnReleased_ = false;  // the card takes Return only after one was let go
    double listRoom_ = 330;
    Generation focusGeneration_;  // a pending focus runs only while it is the latest
    std::optional<Rect> frame_;
    std::optional<std::string> tab_;  // the empty tab whose text the field holds
    bool held_ = false;               // it held text for that tab: what it shows is kept, even blank
    Subscriptions connections_;
    Lifetime life_;
};

}  // namespace vesk
