// Ctrl+Tab through 50 loaded tabs: the median time from the key event to the first frame painted
// after the switch, in a Vesk window beside a `Gtk::Stack` of 50 web views switched by the same
// key. Both run in this process on a display of their own; keys come from xdotool.

#include <benchmark/benchmark.h>

#include <gtkmm.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/shell/app_delegate.h"
#include "app/shell/main_menu.h"
#include "app/shell/window_drawing.h"
#include "app/shell/vesk_window.h"
#include "support/browser_runs.h"

// Last: X11's macros clash with names in the headers above.
#include <gdk/x11/gdkx.h>

namespace {

using namespace vesk::bench;

constexpr int kTabs = 50;
constexpr int kSwitches = 20;

bool runUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end) return false;
        g_main_context_iteration(nullptr, FALSE) || (g_usleep(1000), true);
    }
    return true;
}

// Times one Ctrl+Tab: from the surface's key event to the first paint after `switched` turns true.
class SwitchClock {
public:
    explicit SwitchClock(GtkWidget* toplevel) : toplevel_(toplevel) {
        hook_ = g_signal_add_emission_hook(g_signal_lookup("event", GDK_TYPE_SURFACE), 0, &SwitchClock::onEvent, this,
                                           nullptr);
    }
    ~SwitchClock() { g_signal_remove_emission_hook(g_signal_lookup("event", GDK_TYPE_SURFACE), hook_); }

    // Milliseconds, or -1 when no frame followed.
    double measure(const std::function<bool()>& switched) {
        keyAt_.reset();
        GdkFrameClock* clock = gtk_widget_get_frame_clock(toplevel_);
        std::optional<Clock::time_point> paintedAt;
        struct Wait {
            SwitchClock* self;
            const std::function<bool()>* switched;
            std::optional<Clock::time_point>* paintedAt;
        } wait{this, &switched, &paintedAt};
        gulong handler = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, Wait* waiting) {
                                              if (waiting->self->keyAt_ && !*waiting->paintedAt && (*waiting->switched)())
                                                  *waiting->paintedAt = Clock::now();
                                          }),
                                          &wait);
        GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(toplevel_));
        std::string command = "xdotool windowfocus --sync " + std::to_string(gdk_x11_surface_get_xid(surface)) +
                              " key ctrl+Tab";
        g_spawn_command_line_async(command.c_str(), nullptr);
        runUntil([&] { return paintedAt.has_value(); }, std::chrono::seconds(10));
        g_signal_handler_disconnect(clock, handler);
        if (!paintedAt || !keyAt_) return -1;
        return std::chrono::duration<double, std::milli>(*paintedAt - *keyAt_).count();
    }

private:
    static gboolean onEvent(GSignalInvocationHint*, guint, const GValue* values, gpointer data) {
        auto* self = static_cast<SwitchClock*>(data);
        auto* event = static_cast<GdkEvent*>(g_value_get_pointer(&values[1]));
        if (event && gdk_event_get_event_type(event) == GDK_KEY_PRESS && gdk_key_event_get_keyval(event) == GDK_KEY_Tab &&
            !self->keyAt_)
            self->keyAt_ = Clock::now();
        return TRUE;
    }

    GtkWidget* toplevel_;
    gulong hook_ = 0;
    std::optional<Clock::time_point> keyAt_;
};

// The baseline: web views in a stack, Ctrl+Tab showing the next.
struct StackWindow {
    Gtk::Window window;
    Gtk::Stack stack;
    std::vector<WebKitWebView*> views;
    int shown = 0;

    explicit StackWindow(const std::vector<std::string>& addresses) {
        window.set_default_size(1280, 820);
        window.set_child(stack);
        for (const auto& address : addresses) {
            auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
            stack.add(*Gtk::manage(Glib::wrap(GTK_WIDGET(view))));
            webkit_web_view_load_uri(view, address.c_str());
            views.push_back(view);
        }
        auto keys = Gtk::EventControllerKey::create();
        keys->signal_key_pressed().connect(
            [this](guint key, guint, Gdk::ModifierType state) {
                if (key != GDK_KEY_Tab || (state & Gdk::ModifierType::CONTROL_MASK) == Gdk::ModifierType{}) return false;
                shown = (shown + 1) % static_cast<int>(views.size());
                stack.set_visible_child(*Glib::wrap(GTK_WIDGET(views[shown])));
                return true;
            },
            false);
        // Ahead of the web view, which takes Tab for the page's own focus.
        keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
        window.add_controller(keys);
        window.present();
    }
    bool loaded() const {
        for (auto* view : views) {
            if (webkit_web_view_is_loading(view)) return false;
        }
        return true;
    }
};

void TabSwitch(benchmark::State& state) {
    Harness harness("tab-switch");
    ::setenv("DISPLAY", harness.display().c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", harness.bus().c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        auto path = harness.folder() / name;
        std::filesystem::create_directories(path);
        ::setenv(name, path.c_str(), 1);
    }
    auto application = Gtk::Application::create("app.vesk.TabSwitchBench", Gio::Application::Flags::NON_UNIQUE);
    application->register_application();
    // As the launched application does: both windows get the renderer it would choose.
    vesk::window_drawing::choose();
    // Each window loads pages of its own run, so a page counts as loaded for the window that asked.
    std::vector<std::string> addresses, stackAddresses;
    for (int page = 0; page < kTabs; ++page) {
        addresses.push_back(harness.server().url(0, page));
        stackAddresses.push_back(harness.server().url(1, page));
    }

    auto delegate = std::make_unique<vesk::VeskAppDelegate>(
        vesk::VeskAppDelegate::Options{.application = application.get(), .startsLibrary = false, .quit = [] {}});
    // The menu installs the window's shortcuts, Ctrl+Tab among them.
    auto menu = std::make_unique<vesk::MainMenu>(*application.get(), *delegate);
    delegate->willFinishLaunching();
    delegate->didFinishLaunching();
    delegate->open(addresses);
    auto entry = delegate->windows().entries().front();
    StackWindow baseline(stackAddresses);
    auto allLoaded = [&](int run) { return harness.server().waitForLoads(run, kTabs, std::chrono::seconds(0)).size() == kTabs; };
    bool ready = false;
    runUntil([&] {
        ready = allLoaded(0) && allLoaded(1) && baseline.loaded();
        return ready;
    }, std::chrono::seconds(120));

    SwitchClock veskClock(GTK_WIDGET(entry->window->gobj()));
    SwitchClock stackClock(GTK_WIDGET(baseline.window.gobj()));
    std::vector<double> vesk, stack;
    for (auto _ : state) {
        for (int i = 0; i < kSwitches; ++i) {
            auto before = entry->model->selected.get();
            vesk.push_back(veskClock.measure([&] { return entry->model->selected.get() != before; }));
            int shown = baseline.shown;
            stack.push_back(stackClock.measure([&] { return baseline.shown != shown; }));
        }
    }
    double ours = median(vesk), bare = median(stack);
    std::fprintf(stderr, "tab switch: vesk %.1f ms, stack %.1f ms (%s)\n", ours, bare, ready ? "all loaded" : "not all loaded");
    state.counters["vesk_ms"] = ours;
    state.counters["stack_ms"] = bare;
    state.counters["ratio"] = bare > 0 ? ours / bare : 0;
    state.counters["all_loaded"] = ready ? 1 : 0;
    delegate->willTerminate();
    menu.reset();
    delegate.reset();
}
BENCHMARK(TabSwitch)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
