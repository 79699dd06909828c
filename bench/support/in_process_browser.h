#pragma once
// Vesk in this process, on the harness's display and bus with folders of its own, showing the
// given addresses in one window; the menu installs the window's shortcuts.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/shell/app_delegate.h"
#include "app/shell/main_menu.h"
#include "app/shell/vesk_window.h"
#include "app/shell/window_drawing.h"
#include "support/browser_runs.h"

namespace vesk::bench {

class InProcessBrowser {
public:
    InProcessBrowser(Harness& harness, const std::string& applicationID, const std::vector<std::string>& addresses) {
        ::setenv("DISPLAY", harness.display().c_str(), 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", harness.bus().c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            auto path = harness.folder() / name;
            std::filesystem::create_directories(path);
            ::setenv(name, path.c_str(), 1);
        }
        application_ = Gtk::Application::create(applicationID, Gio::Application::Flags::NON_UNIQUE);
        application_->register_application();
        // As the launched application does: every window of the process gets the renderer it would choose.
        window_drawing::choose();
        delegate_ = std::make_unique<VeskAppDelegate>(
            VeskAppDelegate::Options{.application = application_.get(), .startsLibrary = false, .quit = [] {}});
        menu_ = std::make_unique<MainMenu>(*application_.get(), *delegate_);
        delegate_->startup();
        delegate_->activate();
        delegate_->open(addresses);
        window_ = delegate_->windows().entries().front();
    }
    ~InProcessBrowser() {
        delegate_->shutdown();
        menu_.reset();
        delegate_.reset();
    }
    InProcessBrowser(const InProcessBrowser&) = delete;
    InProcessBrowser& operator=(const InProcessBrowser&) = delete;

    BrowserModel& model() { return *window_->model; }
    GtkWidget* window() { return GTK_WIDGET(window_->window->gobj()); }

private:
    Glib::RefPtr<Gtk::Application> application_;
    std::unique_ptr<VeskAppDelegate> delegate_;
    std::unique_ptr<MainMenu> menu_;
    BrowserWindows::EntryPointer window_;
};

}  // namespace vesk::bench
