/*
 * Joins the editing core, the loader of remote suggestions and the popover to one owner.
 * Completion, commands and the three observed values are forwarded straight to the owner, which is
 * captured by reference and so must stay alive until release has cut these ties. preview and
 * typedTarget meet in the editor's state: the first sets the preview, the second reads it to
 * choose what to open.
 */
#include "ui/addressbar/search_field_controller.h"

#include "core/files/preferences.h"
#include "core/search/search_engine.h"
#include "core/text/unicode.h"
#include "core/toasts/toast_center.h"
#include "ui/addressbar/suggestion_list.h"

namespace vesk {

SearchFieldController::SearchFieldController(Owner& owner, Preferences& preferences,
                                             std::shared_ptr<SearchSuggestionFetching> source) {
    if (!source) source = EngineSuggestions::make(preferences);
    remote_ = std::make_unique<SearchSuggestionLoader>(std::move(source));
    editor_.complete = [&owner](const std::string& text) { return owner.complete(text); };
    editor_.handle = [&owner](const AddressFieldCommand& command) { return owner.handle(command); };
    connections_ += editor_.typed.observe([&owner] { owner.typedChanged(); });
    connections_ += editor_.isEditing.observe([&owner] { owner.editingChanged(); });
    connections_ += remote_->answer.observe([&owner] { owner.answerArrived(); });
}

SearchFieldController::~SearchFieldController() { release(); }

// The destructor calls this again after an owner's own call, so each step has to stand being
// repeated. unparent answers the set_parent in suggestion_rows::hang, which GTK wants undone
// before the field goes.
void SearchFieldController::release() {
    connections_.cut();
    editor_.detach();
    remote_->cancel();
    popover_.unparent();
}

void SearchFieldController::step(int delta, int count) {
    // The remainder keeps the sign of its left side in C++, so count is added before the second
    // one: from row 0 of 5, a delta of -1 gives -1, then 4. An empty list leaves the highlight
    // alone and avoids dividing by zero.
    if (count > 0) highlighted_ = ((highlighted_ + delta) % count + count) % count;
}

void SearchFieldController::preview(const AddressSuggestion* row) {
    if (row) {
        // A row without fill text still sets a preview, holding the typed text, so typedTarget
        // will not fall back to the completion.
        editor_.state.preview = row->fillText().value_or(editor_.typed.get());
    } else {
        editor_.state.preview.reset();
    }
    editor_.write(true);
}

std::optional<std::string> SearchFieldController::typedTarget() const {
    if (!editor_.state.preview && editor_.state.completion) return editor_.state.completion->url;
    std::string text(unicode::trimmed(editor_.typed.get()));
    if (text.empty()) return std::nullopt;
    return text;
}

void SearchFieldController::hang(Gtk::Widget& field, Gtk::Widget& list, int offset) {
    suggestion_rows::hang(popover_, field, list, offset);
}

void SearchFieldController::showList(Gtk::Widget& field) {
    popover_.set_pointing_to(Gdk::Rectangle(0, 0, field.get_width(), field.get_height()));
    motion_.setOpen(true);
}

void SearchFieldController::confirmRemoval(ToastCenter* toasts, const std::function<void()>& undo) {
    if (!toasts || !undo) return;
    toasts->show("Removed from history", ToastCenter::Kind::undo, ToastCenter::Icon::symbol("clock.arrow.circlepath"),
                 "Undo", undo, undo);
}

}  // namespace vesk
