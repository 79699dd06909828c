#pragma once
// A workspace over the fake agent tool and its composer, for the parts of the note driven on their
// own, with two projects the router may pick, and a stand-in for the note.

#include <memory>

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/popover.h>

#include "core/composer/part_workspace.h"
#include "support/rendering.h"
#include "ui/composer/composer_styles.h"
#include "ui/design/design_system.h"

namespace vesk {

// A stand-in for the note a part's popover shows under: a box with one chip, shown in a window of
// its own.
struct NoteStandIn {
    Gtk::Box box;
    Gtk::Button chip{"Chip"};
    std::unique_ptr<testing::ShownAlone> shown;

    NoteStandIn() { box.append(chip); }
    std::unique_ptr<Gtk::Popover> popover() {
        auto made = std::make_unique<Gtk::Popover>();
        made->set_parent(box);
        return made;
    }
    void show(int width, int height) { shown = std::make_unique<testing::ShownAlone>(box, width, height); }
};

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
