#pragma once
// A window root over a test window model, shown in a real window of a given size.

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtkmm/settings.h>
#include <gtkmm/window.h>
#include <gtkmm/windowcontrols.h>

#include "core/browser/window_fixture.h"
#include "core/files/preferences.h"
#include "core/gallery/gallery_model.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "support/xdotool.h"
#include "ui/design/design_system.h"
#include "ui/wall/group_header.h"
#include "ui/wall/tab_list.h"
#include "ui/wall/tab_row.h"
#include "ui/wall/wall_view.h"
#include "ui/wall/window_root_view.h"

namespace vesk::testing {

inline Rect frameOf(Gtk::Widget& widget, Gtk::Widget& in) {
    double x = 0, y = 0;
    widget.translate_coordinates(in, 0, 0, x, y);
    return {x, y, static_cast<double>(widget.get_width()), static_cast<double>(widget.get_height())};
}

// Runs the main loop until `check` holds after a painted frame of `widget`'s window, so that what it
// reads comes from one finished layout; false when `timeoutMs` passed first.
inline bool untilPaintedFrame(Gtk::Widget& widget, const std::function<bool()>& check, int timeoutMs = 20000) {
    struct Watch {
        const std::function<bool()>& check;
        bool held = false;
    } watch{check};
    GdkFrameClock* clock = gtk_widget_get_frame_clock(widget.gobj());
    if (!clock) return false;
    // Each frame that does not satisfy it asks for the next, so an idle window keeps painting.
    gulong handler = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock* painted, Watch* w) {
                                          w->held = w->held || w->check();
                                          if (!w->held) gdk_frame_clock_request_phase(painted, GDK_FRAME_CLOCK_PHASE_PAINT);
                                      }),
                                      &watch);
    widget.queue_draw();
    bool held = runUntil([&] { return watch.held; }, timeoutMs);
    g_signal_handler_disconnect(clock, handler);
    return held;
}

// A title of its own per window, so xdotool finds it among the windows other suites left.
inline std::string freshTitle() {
    static int count = 0;
    return "vesk-wall-" + std::to_string(::getpid()) + "-" + std::to_string(++count);
}

// A gallery of its own, kept in a temporary folder, for the plates of the rail and the wall.
struct Gallery {
    TempFolder folder;
    Preferences preferences{folder / "gallery.json"};
    GalleryModel model{preferences};
};

// Animations on or off for a test's span.
struct Animations {
    explicit Animations(bool on) { set(on); }
    ~Animations() { set(true); }
    static void set(bool on) {
        Gtk::Settings::get_default()->property_gtk_enable_animations() = on;
        EXPECT_TRUE(runUntilIdle());
    }
};

// Runs `body` in the light and then the dark appearance, with a screenshot name for each
// ("<stem>-light.png", "<stem>-dark.png"); light again afterwards.
inline void inLightAndDark(const std::string& stem, const std::function<void(bool dark, const std::string& file)>& body) {
    for (bool dark : {false, true}) {
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = dark;
        EXPECT_TRUE(everyWindowLaidOutAndDrawn());
        body(dark, stem + (dark ? "-dark.png" : "-light.png"));
    }
    Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = false;
    EXPECT_TRUE(everyWindowLaidOutAndDrawn());
}

// Puts the windows' shared tab layout preference back as a test found it: a layout picked in one
// test would otherwise be the layout of every later test's windows. Written before the test ends,
// so that no write is still under way when the suite removes the support folder.
struct KeptTabLayout {
    std::string before = Window::preferences().get<std::string>("VeskTabLayout", "");
    ~KeptTabLayout() {
        Window::preferences().set("VeskTabLayout", before);
        Window::preferences().flush();
    }
};

struct Root {
    KeptTabLayout keptLayout;
    Window window;
    TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    ToastCenter toasts;
    std::shared_ptr<WindowRootView::Models> models;
    Gtk::Box page;  // outlives the window that shows it
    Gtk::Window host;
    WindowRootView* root = nullptr;
    std::string title = freshTitle();

    Root(const std::string& tabs, int width, int height, const std::vector<GroupMembers>& groups = {},
         const std::string& selected = "", BrowsingMode mode = BrowsingMode::normal, GalleryModel* gallery = nullptr)
        : window(tabs, groups, selected, mode) {
        DesignSystem::shared();
        models = std::make_shared<WindowRootView::Models>(window.model, gallery, nullptr);
        root = Gtk::make_managed<WindowRootView>(models, WindowRootView::Services{gallery, &preferences, &toasts});
        root->setCard(page);
        host.set_title(title);
        host.set_default_size(width, height);
        host.set_child(*root);
        host.present();
        EXPECT_TRUE(runUntil([&] { return root->get_width() == width && root->get_height() == height && root->layout(); }))
            << root->get_width() << "x" << root->get_height();
        settle();
    }
    ~Root() { host.unset_child(); }
    // Waits until the window has laid out and drawn all that was queued.
    void settle() { EXPECT_TRUE(laidOutAndDrawn(host)); }
    // Waits for a layout that satisfies `wanted`.
    bool laidOut(const std::function<bool(const WindowLayout&)>& wanted) {
        return runUntil([&] { return root->layout() && wanted(*root->layout()); }, 2000);
    }
    Rect card() { return frameOf(*page.get_parent(), *root); }
    TabListView& list() { return root->wallView().list(); }
    // The first group header the list has built.
    GroupHeaderView* header() {
        for (auto* widget : list().builtRows()) {
            if (auto* found = dynamic_cast<GroupHeaderView*>(widget)) return found;
        }
        return nullptr;
    }
    TabRowView* row(const std::string& name) {
        for (auto* widget : list().builtRows()) {
            auto* row = dynamic_cast<TabRowView*>(widget);
            if (row && nameOf(row->tab()) == name) return row;
        }
        return nullptr;
    }
};

// The buttons of the window's controls, left to right, in root coordinates: their border boxes,
// the pointer's and the focus's targets; with `dots`, their content, where the dots draw.
inline std::vector<Rect> controlButtons(WindowRootView& root, bool dots = false) {
    std::vector<Rect> found;
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& widget) {
        if (dynamic_cast<Gtk::Button*>(&widget) && widget.is_drawable()) {
            graphene_rect_t bounds;
            if (dots || !gtk_widget_compute_bounds(widget.gobj(), GTK_WIDGET(root.gobj()), &bounds)) found.push_back(frameOf(widget, root));
            else found.push_back({bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height});
            return;
        }
        for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) walk(*child);
    };
    for (auto* child = root.get_first_child(); child; child = child->get_next_sibling()) {
        if (dynamic_cast<Gtk::WindowControls*>(child) && child->get_child_visible()) walk(*child);
    }
    std::sort(found.begin(), found.end(), [](const Rect& a, const Rect& b) { return a.x < b.x; });
    return found;
}

// Pointer to a point of any widget in the root's window, as xdotool actions in window coordinates.
inline std::string pointerTo(Root& root, Gtk::Widget& widget, double wx, double wy) {
    double x = 0, y = 0;
    widget.translate_coordinates(root.host, wx, wy, x, y);
    return "mousemove --window %1 " + std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y));
}

// Runs xdotool actions on the root's window and waits until it has handled their events.
inline void xdotoolOn(Root& root, const std::string& actions) {
    testing::xdotoolOnWindowNamed(root.title, actions);
    EXPECT_TRUE(inputHandled()) << actions;
}

// Whether the keys typed into the window go to `field` (an entry's text or the field itself).
inline bool typing(Root& root, Gtk::Widget& field) {
    Gtk::Widget* focus = root.host.get_focus();
    return focus && (focus == &field || focus->is_ancestor(field));
}

}  // namespace vesk::testing
