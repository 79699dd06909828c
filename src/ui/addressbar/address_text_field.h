#pragma once
// The editing core of the address field: a `Gtk::Text` kept in step with an `AddressEditState`.
// Typing asks the owner's completion function and selects the completion after the caret; the
// keys that belong to the suggestion list become `AddressFieldCommand`s for the owner. Main thread.

#include <functional>
#include <memory>
#include <vector>

#include <gtkmm/text.h>
#include <sigc++/connection.h>

#include "core/addressbar/address_edit_state.h"
#include "core/base/lifetime.h"
#include "core/base/published.h"

namespace vesk {

class AddressFieldController {
public:
    using Handle = std::function<bool(const AddressFieldCommand&)>;

    explicit AddressFieldController(Gtk::Text& text);
    ~AddressFieldController();
    AddressFieldController(const AddressFieldController&) = delete;
    AddressFieldController& operator=(const AddressFieldController&) = delete;

    Published<std::string> typed;
    Published<bool> isEditing{false};
    AddressEditState state;
    AddressEditState::Complete complete;
    Handle handle;

    Gtk::Text& text() { return text_; }

    // Starts editing with `text` selected; nothing when the field is in no window.
    void focus(const std::string& text);
    // Typed text becomes `text`, without completion or preview.
    void reset(const std::string& text);
    // Writes the state's display into the field; `select` also sets the state's selection.
    void write(bool select);
    // Drops a preview or completion; false when there was neither.
    bool escape();
    // Ends editing: the window's focus leaves the field.
    void blur();
    // A shown completion becomes typed text, caret at the end.
    bool acceptCompletion();
    // Drops the owner's closures.
    void detach();
    // A key press as the field's key controller sees it first; true when consumed.
    bool key(guint keyval, Gdk::ModifierType modifiers);

private:
    void textChanged();
    void readChange();
    void selectionChanged();
    void focused();
    void blurred();
    void publishTyped();
    void markDeleting();
    TextRange editorSelection() const;

    Gtk::Text& text_;
    bool deleting_ = false;
    bool applying_ = false;
    bool composing_ = false;
    bool changePending_ = false;
    Subscriptions connections_;
    std::vector<gulong> handlers_;
    // The text's key and focus controllers stay with it; the window may keep it focused after we go.
    Lifetime life_;
};

}  // namespace vesk
