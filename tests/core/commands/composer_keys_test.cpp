// The composer field's key map: what each claimed key does and which keys stay the window's.
#include <gtest/gtest.h>

#include "core/commands/composer_keys.h"
#include "core/commands/vesk_command.h"

namespace vesk {
namespace {

using Kind = ComposerKey::Kind;
using S = KeyEvent::Special;

// The flags go by position as control, shift, alt, so key("a", true, true) stands for
// Shift+Ctrl+A.
KeyEvent key(std::string characters, bool control = false, bool shift = false, bool alt = false) {
    KeyEvent event;
    event.characters = std::move(characters);
    event.control = control;
    event.shift = shift;
    event.alt = alt;
    return event;
}

// The characters stay empty, so such an event can be recognised by its special key and modifiers
// alone.
KeyEvent special(S which, bool control = false, bool shift = false, bool alt = false) {
    KeyEvent event = key("", control, shift, alt);
    event.special = which;
    return event;
}

TEST(ComposerKeys, EachClaimedKeyMapsToItsCommandOrALineBreak) {
    struct Case {
        const char* what;
        KeyEvent event;
        std::optional<ComposerKeyAction> action;
    };
    // nullopt means that the field does not claim the key. Digits are claimed from 1 to 3, with 0
    // and 4 tested as the neighbours on either side. Adding Shift or Alt to Ctrl+Return turns
    // sending into a line break. Shift also decides for A, where Ctrl alone is not claimed, and an
    // added Alt takes Ctrl+P out of the map. Shift+Tab is given as backTab, not as tab with the
    // shift flag.
    const Case cases[] = {
        {"Return", special(S::returnKey), ComposerKey::of(Kind::send)},
        {"Ctrl+Return", special(S::returnKey, true), ComposerKey::of(Kind::sendAndOpen)},
        {"Shift+Return", special(S::returnKey, false, true), ComposerLineBreak{}},
        {"Alt+Return", special(S::returnKey, false, false, true), ComposerLineBreak{}},
        {"Shift+Ctrl+Return", special(S::returnKey, true, true), ComposerLineBreak{}},
        {"Ctrl+Alt+Return", special(S::returnKey, true, false, true), ComposerLineBreak{}},
        {"Tab", special(S::tab), ComposerKey::cycle(true)},
        {"Shift+Tab", special(S::backTab, false, true), ComposerKey::cycle(false)},
        {"Escape", special(S::escape), ComposerKey::of(Kind::escape)},
        {"Ctrl+1", key("1", true), ComposerKey::pick(1)},
        {"Ctrl+3", key("3", true), ComposerKey::pick(3)},
        {"Ctrl+P", key("p", true), ComposerKey::of(Kind::chooseProject)},
        {"Ctrl+E", key("e", true), ComposerKey::of(Kind::pointAt)},
        {"Shift+Ctrl+A", key("a", true, true), ComposerKey::of(Kind::toggleAccess)},
        {"Ctrl+4", key("4", true), std::nullopt},
        {"Ctrl+0", key("0", true), std::nullopt},
        {"Ctrl+A", key("a", true), std::nullopt},
        {"Ctrl+Alt+P", key("p", true, false, true), std::nullopt},
        {"Ctrl+Z", key("z", true), std::nullopt},
        {"typing", key("e"), std::nullopt},
        {"Up", special(S::upArrow), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(composer_keys::action(c.event), c.action) << c.what;
}

TEST(ComposerKeys, TheFieldClaimsTheKeysOfTabNumbersPrintAndSendATask) {
    // Returns the first command, in allCases order, that has a shortcut matching the event, or
    // nullopt if none does.
    auto owner = [](const KeyEvent& event) -> std::optional<VeskCommand> {
        for (VeskCommand command : vesk_command::allCases())
            for (const auto& combo : vesk_command::shortcuts(command))
                if (combo.matches(event)) return command;
        return std::nullopt;
    };
    struct Case {
        KeyEvent event;
        VeskCommand command;
    };
    // These keys have two takers: a window command by its shortcut and the composer field by its
    // claim. Both are checked, because if a shortcut moved to another key, the claim alone would
    // still pass although the overlap was gone.
    const Case cases[] = {
        {key("1", true), VeskCommand::goToTab},
        {key("p", true), VeskCommand::print},
        {key("e", true), VeskCommand::sendTask},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(owner(c.event), c.command) << c.event.characters;
        EXPECT_TRUE(composer_keys::claims(c.event)) << c.event.characters;
    }
}

}  // namespace
}  // namespace vesk
