/*
 * Compares a key combination with a reported press and writes it as text, once for display and
 * once for GTK to parse. Both texts put the modifiers in the order Shift, Ctrl, Alt, then take the
 * first that applies: a special key's name, a punctuation entry, or the character itself.
 * Characters are held in lower case, which matching and both texts rely on.
 */
#include "core/commands/key_combo.h"

#include <glib.h>

namespace vesk {
namespace {

using Modifier = KeyCombo::Modifier;

std::string utf8(char32_t character) {
    char buffer[8] = {};
    // GLib writes no terminating zero and returns the byte count, so the string is built from that
    // length.
    int length = g_unichar_to_utf8(static_cast<gunichar>(character), buffer);
    return std::string(buffer, static_cast<std::size_t>(length));
}

// GTK's own names and labels of the punctuation the command table uses.
struct KeyName {
    char32_t character;
    const char* keysym;
    const char* label;
};
constexpr KeyName kPunctuation[] = {
    {U'.', "period", "."},       {U',', "comma", ","},        {U'[', "bracketleft", "["},
    {U']', "bracketright", "]"}, {U'+', "plus", "+"},         {U'=', "equal", "="},
    {U'-', "minus", "-"},        {U'?', "question", "?"},     {U'\\', "backslash", "Backslash"},
};

// Null for letters, digits and other characters outside the table, which the callers then write as
// themselves.
const KeyName* punctuation(char32_t character) {
    for (const auto& name : kPunctuation)
        if (name.character == character) return &name;
    return nullptr;
}

}  // namespace

// Lower-casing makes 'T' and 't' the same combination; Shift counts only when it is among the
// modifiers.
KeyCombo::KeyCombo(char32_t character, std::set<Modifier> modifiers)
    : key_(Special::none), character_(g_unichar_tolower(character)), modifiers_(std::move(modifiers)) {}

KeyCombo::KeyCombo(Special key, std::set<Modifier> modifiers) : key_(key), modifiers_(std::move(modifiers)) {}

// Both modifiers stand for Ctrl in matching and text, yet equality compares the sets, so the same
// key with `command` and with `control` are unequal.
bool KeyCombo::usesControl() const {
    return modifiers_.count(Modifier::command) || modifiers_.count(Modifier::control);
}

bool KeyCombo::matches(const KeyEvent& event) const {
    if (event.type != KeyEvent::Type::keyDown) return false;
    if (event.shift != (modifiers_.count(Modifier::shift) > 0)) return false;
    if (event.control != usesControl()) return false;
    if (event.alt != (modifiers_.count(Modifier::option) > 0)) return false;
    // Shift was already compared above, so accepting back-tab here still keeps Tab and Shift+Tab
    // apart.
    if (key_ == Special::tab)
        return event.special == Special::tab || event.special == Special::backTab || event.characters == "\t";
    if (key_ != Special::none) return event.special == key_;
    if (event.characters.empty()) return false;
    // With Shift held the text may arrive as "A", so it is lowered before the comparison with the
    // stored 'a'. GLib allocates the result, which must be freed here.
    gchar* lower = g_utf8_strdown(event.characters.c_str(), -1);
    bool same = lower == utf8(character_);
    g_free(lower);
    return same;
}

namespace {

// GTK's name of a special key; labels and accelerators use the same word.
const char* specialName(KeyCombo::Special key) {
    switch (key) {
        case KeyCombo::Special::upArrow: return "Up";
        case KeyCombo::Special::downArrow: return "Down";
        case KeyCombo::Special::leftArrow: return "Left";
        case KeyCombo::Special::rightArrow: return "Right";
        case KeyCombo::Special::tab:
        case KeyCombo::Special::backTab:
            return "Tab";
        case KeyCombo::Special::escape: return "Escape";
        case KeyCombo::Special::pageUp: return "Page_Up";
        case KeyCombo::Special::pageDown: return "Page_Down";
        case KeyCombo::Special::f5: return "F5";
        case KeyCombo::Special::returnKey: return "Return";
        case KeyCombo::Special::f7:
            return "F7";
        case KeyCombo::Special::f11:
            return "F11";
        case KeyCombo::Special::none:
            return nullptr;
    }
    return nullptr;
}

// "Page Up" for GTK's "Page_Up".
std::string spaced(std::string name) {
    for (auto& c : name)
        if (c == '_') c = ' ';
    return name;
}

}  // namespace

std::string KeyCombo::description() const {
    std::string text;
    if (modifiers_.count(Modifier::shift)) text += "Shift+";
    if (usesControl()) text += "Ctrl+";
    if (modifiers_.count(Modifier::option)) text += "Alt+";
    if (const char* name = specialName(key_)) return text + spaced(name);
    // For Ctrl and '\\' this gives "Ctrl+Backslash", while the accelerator is
    // "<Control>backslash".
    if (const auto* name = punctuation(character_)) return text + name->label;
    return text + utf8(g_unichar_toupper(character_));
}

std::string KeyCombo::accelerator() const {
    std::string text;
    if (modifiers_.count(Modifier::shift)) text += "<Shift>";
    if (usesControl()) text += "<Control>";
    if (modifiers_.count(Modifier::option)) text += "<Alt>";
    if (const char* name = specialName(key_)) return text + name;
    if (const auto* name = punctuation(character_)) return text + name->keysym;
    return text + utf8(character_);
}

}  // namespace vesk
