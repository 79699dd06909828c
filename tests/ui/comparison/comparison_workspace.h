#pragma once
// A workspace whose comparison model reads pages from a fake, for the comparison views' tests,
// and a way to look at a widget in light and dark.

#include <memory>
#include <string>

#include <gtkmm/widget.h>

#include "core/agents/fake_tools.h"
#include "core/comparison/fake_comparison_pages.h"
#include "core/comparison/tab_comparison_model.h"
#include "core/workspace/workspace_model.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "ui/design/appearance_settings.h"

namespace vesk::testing {

struct ComparisonWorkspace {
    fake_tools::Harness h;
    Preferences preferences{h.temp / "preferences.json"};
    std::shared_ptr<FakeComparisonPages> pages = std::make_shared<FakeComparisonPages>();
    std::unique_ptr<WorkspaceModel> workspace = std::make_unique<WorkspaceModel>(
        WorkspaceModel::Options{.support = h.temp / "support",
                                .preferences = &preferences,
                                .home = h.temp / "home",
                                .runtime = h.runtime(""),
                                .startsLibrary = false,
                                .comparisonPages = pages});

    ~ComparisonWorkspace() {
        if (workspace) workspace->comparisons().cancelAll();
    }
};

// The widget in light and dark, when screenshots are asked for.
inline void shoot(Gtk::Widget& widget, const std::string& name) {
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        spin(300);
        render(widget, screenshotPath(name + (dark ? "-dark.png" : "-light.png")));
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
}

}  // namespace vesk::testing
