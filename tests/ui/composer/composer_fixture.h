#pragma once
// A workspace over the fake agent tool and its composer, for the parts of the note driven on their
// own, with two projects the router may pick.

#include <memory>

#include <gtest/gtest.h>

#include "core/composer/part_workspace.h"
#include "ui/composer/composer_styles.h"
#include "ui/design/design_system.h"

namespace vesk {

class ComposerFixture : public ::testing::Test {
protected:
    fake_tools::Harness h;
    testing::FakeClient client;
    Preferences preferences{h.temp / "preferences.json"};
    std::unique_ptr<WorkspaceModel> workspace = testing::partWorkspace(h, preferences, client);

    void SetUp() override {
        DesignSystem::shared();
        composer_styles::install();
        workspace->provider().set(AgentProvider::claude);
        AgentProject project{.path = h.project.string(), .name = "project", .isAvailable = true};
        AgentProject other{.path = (h.temp / "web-app").string(), .name = "web-app", .isAvailable = true};
        workspace->projectLibrary().projects.set({project, other});
        workspace->projectLibrary().availableProjectIDs.set({project.path, other.path});
    }

    ComposerModel& composer() { return workspace->composer(); }
    ComposerWorkspace& services() { return workspace->composerWorkspace(); }
};

}  // namespace vesk
