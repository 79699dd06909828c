// Form parts that follow models, once their tree has left its window.

#include <gtest/gtest.h>

#include <gtkmm/window.h>

#include "core/base/next_turn.h"
#include "support/testing.h"
#include "ui/settings/setting_form.h"

namespace vesk {
namespace {

using testing::runUntil;

// Everything queued before this returns has run.
bool drainQueued() {
    bool drained = false;
    main_loop::soon([&drained] { drained = true; });
    return runUntil([&drained] { return drained; });
}

TEST(SettingForm, ATreeHeldOutsideItsWindowNeitherFollowsNorRebuilds) {
    Gtk::Window window;
    sigc::signal<void()> changed;
    int builds = 0, followed = 0, ranLater = 0;
    auto* box = Gtk::make_managed<LiveBox>([&builds](Gtk::Box&) { ++builds; });
    box->watch(changed);
    setting_form::follow(*box, changed, [&followed] { ++followed; });
    window.set_child(*box);

    changed.emit();
    setting_form::afterSignal(*box, [&ranLater] { ++ranLater; });
    ASSERT_TRUE(drainQueued());
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(followed, 1);
    EXPECT_EQ(ranLater, 1);

    // The toolkit may keep a reference past the window; the models the tree reads may be gone by then.
    g_object_ref(box->gobj());
    auto heldWork = setting_form::whileAlive(*box, [&ranLater] { ++ranLater; });
    setting_form::afterSignal(*box, [&ranLater] { ++ranLater; });
    window.unset_child();
    changed.emit();
    heldWork();
    ASSERT_TRUE(drainQueued());
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(followed, 1);
    EXPECT_EQ(ranLater, 1);
    g_object_unref(box->gobj());
}

}  // namespace
}  // namespace vesk
