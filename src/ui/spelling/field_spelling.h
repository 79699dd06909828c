#pragma once
// Spell checking for Vesk's own text fields: GTK 4 has none. Words the checker does not know are
// underlined as they are typed (not the word still under the caret), and the field's context menu
// offers the suggestions, "Add to Dictionary" and "Ignore" for the word it was opened on.

#include <gtkmm.h>

#include "core/spelling/spell_checker.h"

namespace vesk::field_spelling {

// The underline's tag in a text view's buffer.
inline constexpr const char* kTagName = "vesk-misspelled";

// Checks the field with `checker` for as long as the field lives.
void attach(Gtk::TextView& view, SpellChecker& checker = SpellChecker::shared());
void attach(Gtk::Text& text, SpellChecker& checker = SpellChecker::shared());

// The field's menu section for the word at byte `at` of its text, as it is opened there; nothing
// when the word is known. Its actions are the field's group "spelling": "replace" (the text),
// "add" and "ignore".
Glib::RefPtr<Gio::MenuModel> menuAt(Gtk::Widget& field, std::size_t at);

}  // namespace vesk::field_spelling
