// A widget's lifetime for work on widgets that keep none of their own, and a custom widget's one
// teardown.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <gtkmm/binlayout.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <sigc++/signal.h>

#include "support/testing.h"
#include "ui/design/children.h"

namespace vesk::testing {
namespace {

// How the widget goes: disposed by its window while something still holds it, or deleted.
struct Going {
    const char* name;
    std::function<void(Gtk::Window&, Gtk::Box*&)> go;
};

std::vector<Going> goings() {
    return {
        {"disposed while held",
         [](Gtk::Window& window, Gtk::Box*& box) {
             g_object_ref(box->gobj());
             window.unset_child();
             g_object_run_dispose(G_OBJECT(box->gobj()));
         }},
        {"deleted",
         [](Gtk::Window& window, Gtk::Box*& box) {
             window.unset_child();
             delete box;
             box = nullptr;
         }},
    };
}

TEST(Children, LifetimeOfEndsWhenTheWidgetIsDisposedOrDeleted) {
    for (const auto& going : goings()) {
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

TEST(Children, CutWhenGoneCutsWhenTheWidgetIsDisposedOrDeleted) {
    for (const auto& going : goings()) {
        SCOPED_TRACE(going.name);
        Gtk::Window window;
        auto* box = going.name == std::string("deleted") ? new Gtk::Box : Gtk::make_managed<Gtk::Box>();
        window.set_child(*box);
        sigc::signal<void()> changed;
        int heard = 0;
        children::cutWhenGone(*box, {changed.connect([&heard] { ++heard; })});
        changed.emit();
        GObject* object = G_OBJECT(box->gobj());
        going.go(window, box);
        changed.emit();
        EXPECT_EQ(heard, 1);
        if (box) g_object_unref(object);
    }
}

// A custom widget with a child and a member its teardown reads.
class Holder : public Gtk::Widget {
public:
    explicit Holder(std::vector<std::string>& released) : released_(released) {
        set_layout_manager(Gtk::BinLayout::create());
        child_.set_parent(*this);
    }

private:
    void release() {
        released_.push_back(name_);
        child_.unparent();
    }

    std::vector<std::string>& released_;
    std::string name_ = "holder";
    Gtk::Label child_;
    children::Teardown teardown_{*this, [this] { release(); }};
};

TEST(Children, TeardownRunsOnceOnDisposeOrDestructorWithTheMembersThere) {
    const std::vector<std::pair<const char*, std::function<void(Gtk::Window&, Holder*)>>> goings = {
        {"disposed by its window", [](Gtk::Window& window, Holder*) { window.unset_child(); }},
        {"disposed while held, then let go",
         [](Gtk::Window& window, Holder* holder) {
             g_object_ref(holder->gobj());
             window.unset_child();
             g_object_run_dispose(G_OBJECT(holder->gobj()));
             g_object_unref(holder->gobj());
         }},
        {"deleted without a dispose first",
         [](Gtk::Window& window, Holder* holder) {
             window.unset_child();
             delete holder;
         }},
    };
    for (const auto& [name, go] : goings) {
        SCOPED_TRACE(name);
        std::vector<std::string> released;
        Gtk::Window window;
        auto* holder = name == std::string("deleted without a dispose first") ? new Holder(released)
                                                                              : Gtk::make_managed<Holder>(released);
        window.set_child(*holder);
        go(window, holder);
        EXPECT_EQ(released, std::vector<std::string>{"holder"});
    }
}

TEST(Children, TeardownUnparentsTheChildrenByDefault) {
    class Pair : public Gtk::Widget {
    public:
        Pair() {
            first.set_parent(*this);
            second.set_parent(*this);
        }
        Gtk::Label first, second;

    private:
        children::Teardown teardown_{*this};
    };
    Gtk::Window window;
    auto* pair = Gtk::make_managed<Pair>();
    window.set_child(*pair);
    GObject* object = G_OBJECT(pair->gobj());
    g_object_ref(object);
    window.unset_child();
    g_object_run_dispose(object);
    EXPECT_EQ(pair->first.get_parent(), nullptr);
    EXPECT_EQ(pair->second.get_parent(), nullptr);
    g_object_unref(object);
}

}  // namespace
}  // namespace vesk::testing
