// A widget's lifetime for work on widgets that keep none of their own.

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include "support/testing.h"
#include "ui/design/children.h"

namespace vesk::testing {
namespace {

// How the widget goes: disposed by its window while something still holds it, or deleted.
struct Going {
    const char* name;
    std::function<void(Gtk::Window&, Gtk::Box*&)> go;
};

TEST(Children, LifetimeOfEndsWhenTheWidgetIsDisposedOrDeleted) {
    const std::vector<Going> goings = {
        {"disposed while held",
         [](Gtk::Window& window, Gtk::Box*& box) {
             g_object_ref(box->gobj());
             window.unset_child();
             g_object_run_dispose(G_OBJECT(box->gobj()));
         }},
        {"deleted", [](Gtk::Window& window, Gtk::Box*& box) {
             window.unset_child();
             delete box;
             box = nullptr;
         }},
    };
    for (const auto& going : goings) {
        SCOPED_TRACE(going.name);
        Gtk::Window window;
        auto* box = going.name == std::string("deleted") ? new Gtk::Box : Gtk::make_managed<Gtk::Box>();
        window.set_child(*box);
        auto watch = children::lifetimeOf(*box);
        int ran = 0;
        auto work = watch.guard([&ran] { ++ran; });
        work();
        EXPECT_FALSE(watch.isOver());
        GObject* object = G_OBJECT(box->gobj());
        going.go(window, box);
        work();
        EXPECT_TRUE(watch.isOver());
        EXPECT_EQ(ran, 1);
        if (box) g_object_unref(object);
    }
}

}  // namespace
}  // namespace vesk::testing
