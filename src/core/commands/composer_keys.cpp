/*
 * Maps a key press in the focused field to what the field does with it, through one table that is
 * searched from top to bottom. Each entry pairs an exact combination with a command or a line
 * break, and a press that fits no entry yields nothing. The table is built on the first call and
 * shared by later ones.
 */
#include "core/commands/composer_keys.h"

namespace vesk::composer_keys {
namespace {

using M = KeyCombo::Modifier;
using K = KeyCombo::Special;
using Kind = ComposerKey::Kind;

}  // namespace

const std::vector<std::pair<KeyCombo, ComposerKeyAction>>& claims() {
    static const std::vector<std::pair<KeyCombo, ComposerKeyAction>> table = {
        {KeyCombo(K::returnKey, {}), ComposerKey::of(Kind::send)},
        {KeyCombo(K::returnKey, {M::command}), ComposerKey::of(Kind::sendAndOpen)},
        {KeyCombo(K::returnKey, {M::shift}), ComposerLineBreak{}},
        {KeyCombo(K::returnKey, {M::option}), ComposerLineBreak{}},
        {KeyCombo(K::returnKey, {M::shift, M::option}), ComposerLineBreak{}},
        {KeyCombo(K::returnKey, {M::shift, M::command}), ComposerLineBreak{}},
        {KeyCombo(K::returnKey, {M::option, M::command}), ComposerLineBreak{}},
        {KeyCombo(K::tab, {}), ComposerKey::cycle(true)},
        {KeyCombo(K::tab, {M::shift}), ComposerKey::cycle(false)},
        {KeyCombo(K::escape, {}), ComposerKey::of(Kind::escape)},
        {KeyCombo(U'1', {M::command}), ComposerKey::pick(1)},
        {KeyCombo(U'2', {M::command}), ComposerKey::pick(2)},
        {KeyCombo(U'3', {M::command}), ComposerKey::pick(3)},
        {KeyCombo(U'p', {M::command}), ComposerKey::of(Kind::chooseProject)},
        {KeyCombo(U'e', {M::command}), ComposerKey::of(Kind::pointAt)},
        {KeyCombo(U'a', {M::shift, M::command}), ComposerKey::of(Kind::toggleAccess)},
    };
    return table;
}

// Modifiers must fit exactly, so one extra held key changes the result: Return sends, Shift+Return
// breaks the line, and Return with Shift, Ctrl and Alt together finds no entry.
std::optional<ComposerKeyAction> action(const KeyEvent& event) {
    for (const auto& [combo, action] : claims())
        if (combo.matches(event)) return action;
    return std::nullopt;
}

}  // namespace vesk::composer_keys
