// The start page's field in a real window over a real workspace that goes first, as it does for a
// start page still waiting to be disposed when the workspace is torn down.

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "core/agents/fake_tools.h"
#include "core/browser/window_fixture.h"
#include "core/workspace/workspace_model.h"
#include "support/testing.h"
#include "ui/design/design_system.h"
#include "ui/startpage/start_search_field.h"

namespace vesk {
namespace {

using testing::runUntil;

struct NoSuggestions : SearchSuggestionFetching {
    void suggestions(const std::string&, const Glib::RefPtr<Gio::Cancellable>&, std::function<void(SuggestionResult)>) override {}
};

class StartFieldTest : public ::testing::Test {
protected:
    fake_tools::Harness h;
    Preferences preferences{h.temp / "preferences.json"};
    std::unique_ptr<WorkspaceModel> workspace = std::make_unique<WorkspaceModel>(
        WorkspaceModel::Options{.support = h.temp / "support",
                                .preferences = &preferences,
                                .home = h.temp / "home",
                                .runtime = h.runtime(""),
                                .startsLibrary = false});
    testing::Window browser{"docs"};
    Gtk::Window window;
    StartSearchField* field = nullptr;

    void SetUp() override {
        DesignSystem::shared();
        field = Gtk::make_managed<StartSearchField>(
            browser.model, StartSearchField::Services{.workspace = workspace.get(),
                                                      .preferences = &preferences,
                                                      .suggestionSource = std::make_shared<NoSuggestions>()});
        window.set_default_size(640, 200);
        window.set_child(*field);
        window.present();
        ASSERT_TRUE(runUntil([&] { return field->get_mapped(); }));
    }
    void TearDown() override { window.destroy(); }
};

TEST_F(StartFieldTest, AFieldThatOutlivesItsWorkspaceLeavesItAlone) {
    field->editor().focus("");
    ASSERT_TRUE(runUntil([&] { return field->editor().isEditing.get(); }));
    field->editor().reset("fix the failing login test");
    workspace.reset();
    // A send from the list, leaving the field, then the field going.
    EXPECT_TRUE(field->editor().handle({AddressFieldCommand::Kind::open, true}));
    field->editor().blur();
    EXPECT_TRUE(runUntil([&] { return !field->editor().isEditing.get(); }));
    window.unset_child();
    testing::spin(50);
}

}  // namespace
}  // namespace vesk
