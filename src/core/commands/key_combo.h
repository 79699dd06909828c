#pragma once
// One key combination: built from a character or a special key, matched against a key press,
// and shown the GTK way ("Shift+Ctrl+T").

#include <cstdint>
#include <set>
#include <string>

namespace vesk {

// A key press as the window layer reports it, in terms free of the toolkit.
struct KeyEvent {
    enum class Type { keyDown, keyUp };
    enum class Special {
        none,
        upArrow,
        downArrow,
        leftArrow,
        rightArrow,
        tab,
        backTab,
        escape,
        pageUp,
        pageDown,
        f5,
        returnKey,
        f7,
        f11
    };
    Type type = Type::keyDown;
    bool shift = false;
    bool control = false;
    bool alt = false;
    Special special = Special::none;
    // The characters of the key ignoring modifiers (UTF-8); empty for keys without text.
    std::string characters;
};

class KeyCombo {
public:
    // `command` is Ctrl here and `option` is Alt; `control` alone is Ctrl too, and the command
    // table never pairs it with `command`.
    enum class Modifier { control, option, shift, command };
    // A press's keys: `none` when the combination is a character, and its `tab` takes back-tab too.
    using Special = KeyEvent::Special;

    KeyCombo(char32_t character, std::set<Modifier> modifiers);
    KeyCombo(Special key, std::set<Modifier> modifiers);

    Special key() const { return key_; }
    char32_t character() const { return character_; }
    const std::set<Modifier>& modifiers() const { return modifiers_; }

    bool matches(const KeyEvent& event) const;
    // "Shift+Ctrl+T", "Ctrl+Alt+Right", "Escape".
    std::string description() const;
    // The accelerator string GTK parses: "<Shift><Control>t".
    std::string accelerator() const;

    bool operator==(const KeyCombo&) const = default;

private:
    bool usesControl() const;

    Special key_;
    char32_t character_ = 0;  // lower case; only for Special::none
    std::set<Modifier> modifiers_;
};

}  // namespace vesk
