#pragma once
// What the address field and the start field share: the text with its editing core, the search
// engine's suggestions for what is typed, the popover the rows hang in and the highlighted row
// the arrows move. The field that owns it makes the rows and acts on the commands. Main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm/popover.h>
#include <gtkmm/text.h>

#include "core/addressbar/address_suggestions.h"
#include "core/base/lifetime.h"
#include "core/search/search_suggestions.h"
#include "ui/addressbar/address_text_field.h"
#include "ui/design/fade.h"

namespace vesk {

class Preferences;
class ToastCenter;

class SearchFieldController {
public:
    // The field the controller serves.
    class Owner {
    public:
        virtual void typedChanged() = 0;
        virtual void editingChanged() = 0;
        // The engine's suggestions for the typed text came.
        virtual void answerArrived() = 0;
        virtual bool handle(const AddressFieldCommand& command) = 0;
        virtual std::optional<InlineCompletion> complete(const std::string& text) = 0;

    protected:
        ~Owner() = default;
    };

    // `source` replaces the engine's suggestions (tests and previews).
    SearchFieldController(Owner& owner, Preferences& preferences, std::shared_ptr<SearchSuggestionFetching> source);
    ~SearchFieldController();
    SearchFieldController(const SearchFieldController&) = delete;
    SearchFieldController& operator=(const SearchFieldController&) = delete;

    Gtk::Text& text() { return text_; }
    AddressFieldController& editor() { return editor_; }
    SearchSuggestionLoader& remote() { return *remote_; }
    Gtk::Popover& popover() { return popover_; }
    const PopoverMotion& motion() const { return motion_; }

    int highlighted() const { return highlighted_; }
    void highlight(int row) { highlighted_ = row; }
    // Moves the highlight by `delta` rows of `count`, round from either end.
    void step(int delta, int count);
    // Shows `row`'s fill text in the field, or the typed text when none.
    void preview(const AddressSuggestion* row);
    // What Return opens without a chosen row: the completion unless a row is previewed, else
    // the trimmed text; none when blank.
    std::optional<std::string> typedTarget() const;

    // Hangs `list` under `field`, `offset` below it.
    void hang(Gtk::Widget& field, Gtk::Widget& list, int offset);
    // Points the list at the whole field and opens it.
    void showList(Gtk::Widget& field);
    // The list fades out with the rows it had.
    void closeList() { motion_.setOpen(false); }

    // Offers to undo a row's removal from history.
    static void confirmRemoval(ToastCenter* toasts, const std::function<void()>& undo);

    // Drops the owner: the field is going.
    void release();

private:
    Gtk::Text text_;
    AddressFieldController editor_{text_};
    std::unique_ptr<SearchSuggestionLoader> remote_;
    Gtk::Popover popover_;
    // Comes down from 4 points higher and leaves towards there; the fade alone under reduced motion.
    PopoverMotion motion_{popover_,
                          {{VeskAnimation::Curve::easeOut, 0.14}, {VeskAnimation::Curve::easeOut, 0.14}, 0, -4}};
    int highlighted_ = 0;
    Subscriptions connections_;
};

}  // namespace vesk
