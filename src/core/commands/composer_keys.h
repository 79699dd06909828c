#pragma once
// The composer field's key commands and the keys it claims before any accelerator while it has
// the focus: Return, the line breaks, Tab, Escape, Ctrl+1–3, Ctrl+P, Ctrl+E and Shift+Ctrl+A.

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "core/commands/key_combo.h"

namespace vesk {

struct ComposerKey {
    enum class Kind { cycle, pick, send, sendAndOpen, chooseProject, toggleAccess, escape, pointAt };
    Kind kind = Kind::send;
    bool forward = true;  // cycle
    int index = 0;        // pick, from 1

    static ComposerKey cycle(bool forward) { return {Kind::cycle, forward, 0}; }
    static ComposerKey pick(int index) { return {Kind::pick, true, index}; }
    static ComposerKey of(Kind kind) { return {kind, true, 0}; }
    bool operator==(const ComposerKey&) const = default;
};

// What a claimed key does in the field: a command for the field's owner, or a line break.
struct ComposerLineBreak {
    bool operator==(const ComposerLineBreak&) const = default;
};
using ComposerKeyAction = std::variant<ComposerKey, ComposerLineBreak>;

namespace composer_keys {

// The claims table: every combination the focused field takes, with what it does.
const std::vector<std::pair<KeyCombo, ComposerKeyAction>>& claims();

// The action of a key press in the focused field; none for keys the field edits normally.
std::optional<ComposerKeyAction> action(const KeyEvent& event);

// Whether the focused field takes the key before the window's shortcuts.
inline bool claims(const KeyEvent& event) { return action(event).has_value(); }

}  // namespace composer_keys
}  // namespace vesk
