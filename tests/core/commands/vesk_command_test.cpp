#include <map>

#include "core/commands/vesk_command.h"
#include "support/testing.h"

namespace vesk {
namespace {

using M = KeyCombo::Modifier;
using K = KeyCombo::Special;

TEST(VeskCommand, EveryCombinationBelongsToOneCommandOnly) {
    std::map<std::string, std::string> owners;
    for (VeskCommand command : vesk_command::allCases()) {
        auto combos = vesk_command::shortcuts(command);
        ASSERT_FALSE(combos.empty()) << vesk_command::rawValue(command);
        for (const auto& combo : combos) {
            auto [it, inserted] = owners.emplace(combo.accelerator(), std::string(vesk_command::rawValue(command)));
            EXPECT_TRUE(inserted) << combo.description() << " is used by " << it->second << " and "
                                  << vesk_command::rawValue(command);
        }
    }
    EXPECT_EQ(owners.size(), 70u);
    for (const auto& key : {vesk_command::previousFileKey(), vesk_command::nextFileKey()})
        EXPECT_FALSE(owners.contains(key.accelerator())) << key.description() << " is " << owners[key.accelerator()];
    EXPECT_EQ(vesk_command::nextFileKey().description(), "Ctrl+Down");
}

TEST(VeskCommand, ShowsCombinationsTheGtkWay) {
    struct Case {
        VeskCommand command;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {VeskCommand::newTab, {"Ctrl+T"}},
        {VeskCommand::reopenClosed, {"Shift+Ctrl+T"}},
        {VeskCommand::reload, {"Ctrl+R", "F5"}},
        {VeskCommand::reloadIgnoringCache, {"Shift+Ctrl+R", "Ctrl+F5"}},
        {VeskCommand::readerView, {"Ctrl+Alt+R"}},
        {VeskCommand::back, {"Ctrl+[", "Alt+Left"}},
        {VeskCommand::forward, {"Ctrl+]", "Alt+Right"}},
        {VeskCommand::previousTab, {"Shift+Ctrl+[", "Ctrl+Alt+Left", "Ctrl+Page Up"}},
        {VeskCommand::stopLoading, {"Ctrl+.", "Escape"}},
        {VeskCommand::nextTab, {"Shift+Ctrl+]", "Ctrl+Alt+Right", "Ctrl+Page Down"}},
        {VeskCommand::showPreviousTab, {"Shift+Ctrl+Tab"}},
        {VeskCommand::zoomIn, {"Ctrl++", "Ctrl+="}},
        {VeskCommand::zoomOut, {"Ctrl+-"}},
        {VeskCommand::help, {"Ctrl+?"}},
        {VeskCommand::toggleWall, {"Ctrl+Backslash"}},
        {VeskCommand::projectsMap, {"Ctrl+Alt+1"}},
        {VeskCommand::nextNewPart, {"Ctrl+Alt+Down"}},
        {VeskCommand::fullScreen, {"F11"}},
        {VeskCommand::caretBrowsing, {"F7"}},
        {VeskCommand::muteTab, {"Ctrl+M"}},
        {VeskCommand::viewSource, {"Ctrl+U", "Ctrl+Alt+U"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> texts;
        for (const auto& combo : vesk_command::shortcuts(c.command)) texts.push_back(combo.description());
        EXPECT_EQ(texts, c.texts) << vesk_command::rawValue(c.command);
    }
    auto goToTab = vesk_command::shortcuts(VeskCommand::goToTab);
    ASSERT_EQ(goToTab.size(), 8u);
    EXPECT_EQ(goToTab.front().description(), "Ctrl+1");
    EXPECT_EQ(goToTab.back().description(), "Ctrl+8");
}

TEST(VeskCommand, DerivedListsHoldExactlyTheirCombinations) {
    std::vector<std::string> window;
    for (const auto& [combo, command] : vesk_command::windowShortcuts())
        window.push_back(combo.description() + " " + std::string(vesk_command::rawValue(command)));
    EXPECT_EQ(window, (std::vector<std::string>{"F5 reload", "Ctrl+F5 reloadIgnoringCache", "Alt+Left back",
                                                "Alt+Right forward", "Ctrl+Alt+Right nextTab", "Ctrl+Page Down nextTab",
                                                "Ctrl+Alt+Left previousTab", "Ctrl+Page Up previousTab",
                                                "Ctrl+= zoomIn", "Ctrl+Alt+U viewSource", "Ctrl+Alt+J webInspector"}));
    auto menuFirst = vesk_command::menuFirstShortcuts();
    ASSERT_EQ(menuFirst.size(), 15u);
    EXPECT_EQ(menuFirst.front().second, VeskCommand::sendTask);
    EXPECT_EQ(menuFirst.back().first.description(), "Ctrl+M") << "a page field keeps the key";
    EXPECT_FALSE(vesk_command::isMenuFirst(VeskCommand::fullScreen)) << "F11 works in a page field too";
    EXPECT_FALSE(vesk_command::isMenuFirst(VeskCommand::caretBrowsing));
    EXPECT_EQ(vesk_command::shortcuts(VeskCommand::fullScreen).front().accelerator(), "F11");
}

TEST(VeskCommand, RawValuesAreExactCaseNames) {
    EXPECT_EQ(vesk_command::fromRawValue("newTab"), VeskCommand::newTab);
    EXPECT_EQ(vesk_command::fromRawValue("compactMode"), VeskCommand::compactMode);
    EXPECT_FALSE(vesk_command::fromRawValue("NewTab"));
    EXPECT_FALSE(vesk_command::fromRawValue(""));
    for (VeskCommand command : vesk_command::allCases())
        EXPECT_EQ(vesk_command::fromRawValue(vesk_command::rawValue(command)), command);
}

TEST(KeyCombo, MatchesOnlyTheExactKeyDown) {
    KeyCombo ctrlT(U'T', {M::command});
    EXPECT_EQ(ctrlT, KeyCombo(U't', {M::command}));
    KeyCombo escape(K::escape, {});
    KeyCombo previousTab(K::tab, {M::control, M::shift});
    KeyEvent t{.control = true, .characters = "t"};
    KeyEvent upperT{.control = true, .characters = "T"};
    KeyEvent shiftT{.shift = true, .control = true, .characters = "t"};
    KeyEvent tUp{.type = KeyEvent::Type::keyUp, .control = true, .characters = "t"};
    KeyEvent plainEscape{.special = KeyEvent::Special::escape};
    KeyEvent ctrlEscape{.control = true, .special = KeyEvent::Special::escape};
    KeyEvent backTab{.shift = true, .control = true, .special = KeyEvent::Special::backTab};
    KeyEvent noText{.control = true};
    KeyCombo f7(K::f7, {}), f11(K::f11, {});
    KeyEvent plainF7{.special = KeyEvent::Special::f7}, plainF11{.special = KeyEvent::Special::f11};
    KeyEvent shiftF7{.shift = true, .special = KeyEvent::Special::f7};
    struct Case {
        const KeyCombo& combo;
        const KeyEvent& event;
        bool matches;
    };
    const Case cases[] = {
        {ctrlT, t, true},       {ctrlT, upperT, true},       {ctrlT, shiftT, false},      {ctrlT, tUp, false},
        {ctrlT, noText, false}, {escape, plainEscape, true}, {escape, ctrlEscape, false}, {previousTab, backTab, true},
        {f11, plainF11, true},  {f11, plainF7, false},       {f7, plainF7, true},         {f7, shiftF7, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].combo.matches(cases[i].event), cases[i].matches) << "case " << i;
}

}  // namespace
}  // namespace vesk
