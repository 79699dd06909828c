// Form parts that follow models, once their tree has left its window.

#include <gtest/gtest.h>

#include <gtkmm/box.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/popover.h>
#include <gtkmm/window.h>

#include "core/base/next_turn.h"
#include "support/testing.h"
#include "support/widget_tree.h"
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

// A picker's popup reads each choice by its text and checks the chosen one.
TEST(SettingForm, APickersChoicesAreNamedForScreenReaders) {
    Gtk::Window window;
    auto* section = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    window.set_child(*section);
    int chosen = -1;
    auto& picker =
        SettingsForm::picker(*section, "Text size", {"90%", "100%", "130%"}, 1, [&](int at) { chosen = at; });
    window.present();
    ASSERT_TRUE(runUntil([&] { return picker.get_mapped(); }));
    picker.activate();
    std::vector<Gtk::Widget*> rows;
    ASSERT_TRUE(runUntil([&] {
        rows.clear();
        for (auto* each : testing::all<Gtk::Widget>(picker))
            if (std::string(G_OBJECT_TYPE_NAME(each->gobj())) == "GtkListItemWidget" && each->get_mapped() &&
                gtk_widget_get_ancestor(each->gobj(), GTK_TYPE_POPOVER))
                rows.push_back(each);
        return rows.size() == 3;
    })) << rows.size()
        << " rows shown";
    const char* names[] = {"90%", "100%", "130%"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        char* wrong = gtk_test_accessible_check_property(GTK_ACCESSIBLE(rows[i]->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                                         names[i]);
        EXPECT_EQ(wrong, nullptr) << names[i] << ": " << (wrong ? wrong : "");
        g_free(wrong);
    }
    EXPECT_EQ(chosen, -1);
    window.set_visible(false);
}

}  // namespace
}  // namespace vesk
