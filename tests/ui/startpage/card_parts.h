#pragma once
// A window of tabs over a real workspace, and the cards' actions over both, for the start page's
// card parts.

#include <memory>
#include <string>
#include <vector>

#include "core/agents/fake_tools.h"
#include "core/browser/window_fixture.h"
#include "core/workspace/workspace_model.h"
#include "ui/startpage/start_card_actions.h"

namespace vesk::testing {

struct CardParts {
    fake_tools::Harness h;
    Preferences preferences{h.temp / "preferences.json"};
    WorkspaceModel workspace{WorkspaceModel::Options{.support = h.temp / "support",
                                                     .preferences = &preferences,
                                                     .home = h.temp / "home",
                                                     .runtime = h.runtime(""),
                                                     .startsLibrary = false}};
    Window browser;
    Published<std::vector<StartGroupCard>> cards;  // what the actions look the named card up in
    StartCardActions actions;

    explicit CardParts(const std::string& tabs, std::shared_ptr<StartPageWorkspace> made = nullptr,
                       ToastCenter* toasts = nullptr)
        : browser(tabs),
          actions({.browser = browser.model,
                   .cards = cards,
                   .tabGroups = workspace.tabGroups(),
                   .composer = workspace.composer(),
                   .targetThreadID = workspace.targetThreadID(),
                   .workspace = std::move(made),
                   .toasts = toasts}) {}
};

}  // namespace vesk::testing
