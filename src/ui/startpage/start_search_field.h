#pragma once
// The start page's one field: searches, opens addresses, switches to tabs and sends the typed
// text as a task. Its list hangs under it in a popover that never takes the keys from the field:
// the address bar's rows, then (or after the first row) the rows that send the text to a project,
// as a question, or to the catch-all folder.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/popover.h>
#include <gtkmm/text.h>
#include <sigc++/connection.h>

#include "core/browser/browser_model.h"
#include "core/startpage/start_suggestions.h"
#include "ui/addressbar/address_text_field.h"
#include "ui/addressbar/suggestion_list.h"

namespace vesk {

class WorkspaceModel;
class ToastCenter;

class StartSearchField : public Gtk::Box {
public:
    // `workspace` is none in a private window: no send rows, no history of the workspace.
    StartSearchField(std::shared_ptr<BrowserModel> browser, WorkspaceModel* workspace, ToastCenter* toasts);
    ~StartSearchField() override;

    AddressFieldController& editor() { return editor_; }
    const std::vector<StartFieldRow>& rows() const { return rows_; }
    int highlighted() const { return highlighted_; }
    // Focuses the field an idle later, so the page is in its window by then.
    void focusSoon();

private:
    bool privateWindow() const;
    void typedChanged();
    std::vector<AddressSuggestion> addressRows(const std::string& text);
    std::vector<StartSendRow> sendRows(const std::string& text);
    void showRows();
    bool handle(const AddressFieldCommand& command);
    void open(const std::string& text, bool newTab);
    void activate(const StartFieldRow& row, bool newTab);
    void send(const StartSendRow& row);
    bool removeHighlighted();
    void finish();

    std::shared_ptr<BrowserModel> browser_;
    WorkspaceModel* workspace_;
    ToastCenter* toasts_;
    Gtk::Text text_;
    AddressFieldController editor_{text_};
    Gtk::Popover popover_;
    Gtk::Box list_{Gtk::Orientation::VERTICAL, 0};
    SuggestionList addressList_;
    Gtk::Box sendList_{Gtk::Orientation::VERTICAL, 0};
    std::vector<StartFieldRow> rows_;
    int highlighted_ = 0;
    std::vector<sigc::connection> connections_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vesk
