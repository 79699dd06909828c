/*
 * Keeps a GtkText and an edit state (typed text, inline completion, preview) in step. User changes
 * arrive through GTK signals, wait in changePending_ and are folded into the state by
 * readChange(). In the other direction write() pushes the state's display text and selection into
 * the widget, with applying_ raised so that the resulting signals are not taken for typing. Keys
 * are seen before the widget handles them and become commands for the handle callback or act on
 * the completion.
 */
#include "ui/addressbar/address_text_field.h"

#include <gdkmm/clipboard.h>
#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/window.h>

#include "core/base/main_loop.h"
#include "core/base/next_turn.h"

namespace vesk {
namespace {

// Masks out lock and button bits, so Caps Lock does not affect how a key is read.
const auto kModifiers = Gdk::ModifierType::SHIFT_MASK | Gdk::ModifierType::CONTROL_MASK |
                            Gdk::ModifierType::ALT_MASK | Gdk::ModifierType::SUPER_MASK;

bool has(Gdk::ModifierType state, Gdk::ModifierType flag) { return (state & flag) == flag; }

// GTK positions count characters while std::string counts bytes: "é" is one character but two
// bytes in UTF-8.
std::size_t characterCount(const std::string& text) { return static_cast<std::size_t>(g_utf8_strlen(text.c_str(), -1)); }

}  // namespace

// The capture phase and the false argument (connect before the default handler) let key() consume
// a key before GtkText acts on it.
AddressFieldController::AddressFieldController(Gtk::Text& text) : text_(text) {
    auto keys = Gtk::EventControllerKey::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        life_.guard([this](guint keyval, guint, Gdk::ModifierType state) { return key(keyval, state & kModifiers); }),
        false);
    text_.add_controller(keys);
    auto focus = Gtk::EventControllerFocus::create();
    focus->signal_enter().connect(life_.guard([this] { focused(); }));
    focus->signal_leave().connect(life_.guard([this] { blurred(); }));
    text_.add_controller(focus);

    connections_ += text_.signal_changed().connect([this] { textChanged(); });
    connections_ += text_.property_cursor_position().signal_changed().connect([this] { selectionChanged(); });
    connections_ += text_.property_selection_bound().signal_changed().connect([this] { selectionChanged(); });
    // These handlers run before GtkText's own deletion, so the deletion is marked by the time the
    // text changes, also when it comes from a menu or an input method rather than a key.
    GObject* object = G_OBJECT(text_.gobj());
    auto deletion = +[](GtkText*, gpointer self) { static_cast<AddressFieldController*>(self)->markDeleting(); };
    handlers_.push_back(g_signal_connect(object, "backspace", G_CALLBACK(deletion), this));
    handlers_.push_back(g_signal_connect(object, "cut-clipboard", G_CALLBACK(deletion), this));
    handlers_.push_back(g_signal_connect(object, "delete-from-cursor",
                                         G_CALLBACK(+[](GtkText*, GtkDeleteType, int, gpointer self) {
                                             static_cast<AddressFieldController*>(self)->markDeleting();
                                         }),
                                         this));
    handlers_.push_back(g_signal_connect(object, "preedit-changed", G_CALLBACK(+[](GtkText*, char* preedit, gpointer self) {
                                             static_cast<AddressFieldController*>(self)->composing_ = preedit && *preedit;
                                         }),
                                         this));
}

// The raw handlers carry this as their data, so they must be disconnected here, and text_ must
// outlive the controller.
AddressFieldController::~AddressFieldController() {
    connections_.cut();
    for (gulong handler : handlers_) g_signal_handler_disconnect(text_.gobj(), handler);
}

// Converts GTK's character positions to the UTF-16 units of TextRange: a caret after one emoji is
// 1 in GTK but may be 2 here. Without a selection the range is empty and sits at the caret.
TextRange AddressFieldController::editorSelection() const {
    std::string shown(text_.get_text());
    int start = 0, end = 0;
    auto& text = const_cast<Gtk::Text&>(text_);
    if (!text.get_selection_bounds(start, end)) start = end = text.get_position();
    std::size_t from = editable_offsets::utf16(shown, static_cast<std::size_t>(start));
    std::size_t to = editable_offsets::utf16(shown, static_cast<std::size_t>(end));
    return {from, to - from};
}

void AddressFieldController::publishTyped() { typed.set(state.typed); }

// The mark lasts until readChange() uses it or the field loses focus.
void AddressFieldController::markDeleting() {
    deleting_ = true;
    if (state.preview) {
        // The field already shows the preview; it becomes the typed text the deletion edits.
        state.typed = *state.preview;
        state.preview.reset();
        state.completion.reset();
    }
}

void AddressFieldController::focus(const std::string& shown) {
    if (!text_.get_root()) return;
    reset(shown);
    if (!text_.has_focus()) text_.grab_focus();
    text_.select_region(0, -1);
}

// Starts over from the given text, discarding any preview or completion; outside editing the caret
// is left alone.
void AddressFieldController::reset(const std::string& shown) {
    state = AddressEditState{shown, std::nullopt, std::nullopt};
    write(false);
    publishTyped();
}

void AddressFieldController::write(bool select) {
    std::string target = state.display();
    applying_ = true;
    std::string current(text_.get_text());
    if (current != target) {
        // While editing, only the missing tail is added: with "exa" shown and "example.com"
        // wanted, "mple.com" goes in at position 3. Any other difference replaces the whole text.
        if (isEditing.get() && target.starts_with(current)) {
            int position = static_cast<int>(characterCount(current));
            std::string rest = target.substr(current.size());
            text_.insert_text(rest, static_cast<int>(rest.size()), position);
        } else {
            text_.set_text(target);
        }
    }
    // The state's range is in UTF-16 units and is turned back into characters of the new text, so
    // this has to follow the text update.
    if (isEditing.get() && (select || state.completion)) {
        TextRange range = state.selection();
        auto from = static_cast<int>(editable_offsets::characters(target, range.location));
        auto to = static_cast<int>(editable_offsets::characters(target, range.location + range.length));
        if (from == to) {
            text_.select_region(from, from);
            text_.set_position(from);
        } else {
            text_.select_region(from, to);
        }
    }
    // Lowered only after both the text and the selection are set, since each emits signals.
    applying_ = false;
}

// Returns to the typed text alone; false means there was nothing to take back. The typed text is
// unchanged, so nothing is published.
bool AddressFieldController::escape() {
    if (!state.preview && !state.completion) return false;
    state.preview.reset();
    state.completion.reset();
    write(true);
    return true;
}

// Editing ends through the focus leave signal, which calls blurred().
void AddressFieldController::blur() {
    if (!isEditing.get()) return;
    if (auto* window = dynamic_cast<Gtk::Window*>(text_.get_root())) window->unset_focus();
}

// Declines while a preview is shown; false lets key() pass Tab, Right or End on to GtkText.
bool AddressFieldController::acceptCompletion() {
    if (state.preview || !state.completion) return false;
    state.settle();
    write(true);
    publishTyped();
    return true;
}

void AddressFieldController::detach() {
    complete = nullptr;
    handle = nullptr;
}

bool AddressFieldController::key(guint keyval, Gdk::ModifierType modifiers) {
    // Enter pressed right after a letter must act on text that includes that letter, so a waiting
    // change is read first.
    if (changePending_) readChange();
    using Kind = AddressFieldCommand::Kind;
    auto ask = [this](AddressFieldCommand command) { return handle && handle(command); };
    bool shift = has(modifiers, Gdk::ModifierType::SHIFT_MASK);
    switch (keyval) {
        case GDK_KEY_Up: case GDK_KEY_KP_Up: return ask({Kind::up});
        case GDK_KEY_Down: case GDK_KEY_KP_Down: return ask({Kind::down});
        case GDK_KEY_Return: case GDK_KEY_KP_Enter: case GDK_KEY_ISO_Enter:
            // Control is passed along as the command's second value; the key is consumed even if
            // nobody handles it.
            ask({Kind::open, has(modifiers, Gdk::ModifierType::CONTROL_MASK)});
            return true;
        case GDK_KEY_Escape:
            ask({Kind::escape});
            return true;
        case GDK_KEY_Tab: case GDK_KEY_Right: case GDK_KEY_KP_Right: case GDK_KEY_End: case GDK_KEY_KP_End:
            // With Shift these keys keep their usual meaning, such as extending the selection.
            return !shift && acceptCompletion();
        case GDK_KEY_BackSpace: case GDK_KEY_Delete: case GDK_KEY_KP_Delete:
            // Shift+Delete first offers to remove the highlighted row; if declined, it edits text
            // like a plain deletion.
            if (shift && ask({Kind::removeHighlighted})) return true;
            markDeleting();
            return false;
        default: return false;
    }
}

// GtkText reports a change before it moves the caret past inserted text: the change is read when
// the main loop is next idle (or before the next key), once GtkText is done with it.
void AddressFieldController::textChanged() {
    if (applying_) return;
    // Several changes before the idle call are read once, as their combined result.
    if (changePending_) return;
    changePending_ = true;
    // After the key's other events too (its release, the input method), which may move the caret;
    // before the next frame, as a default idle waits behind every frame while something animates.
    main_loop::idle(
        life_,
        [this] {
            // key() may already have read the change.
            if (changePending_) readChange();
        },
        main_loop::Idle::beforeFrames);
}

void AddressFieldController::readChange() {
    changePending_ = false;
    std::string shown(text_.get_text());
    // Uses the deletion mark, which is then cleared so that it applies to one change only.
    bool offered = state.edited(shown, editorSelection(), composing_, deleting_, complete);
    deleting_ = false;
    if (offered) write(true);
    // Typed text is held back while the input method is still composing.
    if (!composing_) publishTyped();
}

void AddressFieldController::selectionChanged() {
    if (applying_ || changePending_) return;
    if (deleting_ || composing_ || !isEditing.get()) return;
    // GtkText moves the caret before it reports the change that moved it.
    if (std::string(text_.get_text()) != state.display()) return textChanged();
    if (state.completion && !state.preview && editorSelection() != state.selection()) {
        // GtkText drops its selection when the primary selection goes elsewhere; while typing fast a
        // late notice of the field's own earlier claim does so too. The user moved nothing: the
        // completion stays selected, so the next letter replaces it.
        if (!text_.get_primary_clipboard()->is_local()) return write(true);
        // The user moved the caret, so the completion is settled without write(), which would set
        // the selection again.
        if (state.settle()) publishTyped();
    }
}

void AddressFieldController::focused() {
    if (isEditing.get()) return;
    isEditing.set(true);
}

void AddressFieldController::blurred() {
    deleting_ = false;
    isEditing.set(false);
}

}  // namespace vesk
