#include "app/shell/vesk_application.h"

#include <csignal>

#include <glib-unix.h>

#include "app/shell/app_delegate.h"
#include "app/shell/main_menu.h"
#include "app/shell/window_drawing.h"
#include "core/base/launch_trace.h"
#include "web/page/web_configuration.h"
#include "web/page/window_teardown.h"

namespace vesk {

Glib::RefPtr<VeskApplication> VeskApplication::create(const std::string& identifier) {
    return Glib::make_refptr_for_instance<VeskApplication>(new VeskApplication(identifier));
}

VeskApplication::VeskApplication(const std::string& identifier)
    : Gtk::Application(identifier, Gio::Application::Flags::HANDLES_OPEN) {
    Glib::set_application_name("Vesk");
    add_main_option_entry(OptionType::BOOL, "new-window", '\0', "Open a new window");
    add_main_option_entry(OptionType::BOOL, "new-private-window", '\0', "Open a new private window");
    // Read by main before the application is made: it chooses the application's id.
    add_main_option_entry(OptionType::STRING, "profile", '\0', "Browse in the profile NAME", "NAME");
    signal_handle_local_options().connect(sigc::mem_fun(*this, &VeskApplication::handleLocalOptions), false);
}

VeskApplication::~VeskApplication() = default;

int VeskApplication::handleLocalOptions(const Glib::RefPtr<Glib::VariantDict>& options) {
    const char* action = options->contains("new-private-window") ? "newPrivateWindow"
                         : options->contains("new-window")       ? "newWindow"
                                                                 : nullptr;
    if (!action) return -1;
    try {
        if (!register_application()) return 1;
    } catch (const Glib::Error&) {
        return 1;
    }
    // The primary instance launches first; a remote one asks the running instance.
    if (!is_remote()) launch();
    activate_action(action);
    return is_remote() ? 0 : -1;
}

void VeskApplication::on_startup() {
    Gtk::Application::on_startup();
    web::window_teardown::guard();
    launch_trace::mark("toolkit started");
    bool softwareGL = window_drawing::choose();
    if (softwareGL) web::web_configuration::drawPagesWithoutGL();
    launch_trace::mark(!softwareGL                             ? "windows drawn by GTK's choice"
                       : window_drawing::openedWithoutOpenGL() ? "windows drawn with cairo, no OpenGL readied"
                                                               : "windows drawn with cairo");
    hold();  // closing the last window leaves the application running
    delegate_ = std::make_unique<VeskAppDelegate>(VeskAppDelegate::Options{.application = this});
    menu_ = std::make_unique<MainMenu>(*this, *delegate_);
    launch_trace::mark("delegate and menu made");
    delegate_->startup();
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        g_unix_signal_add(
            signal,
            [](gpointer self) -> gboolean {
                static_cast<VeskApplication*>(self)->quit();
                return G_SOURCE_CONTINUE;
            },
            this);
    }
}

void VeskApplication::launch() {
    if (launched_ || !delegate_) return;
    launched_ = true;
    delegate_->activate();
}

void VeskApplication::on_activate() {
    if (!launched_) {
        launch();
        return;
    }
    delegate_->reopen();
}

void VeskApplication::on_open(const type_vec_files& files, const Glib::ustring&) {
    std::vector<std::string> urls;
    for (const auto& file : files) urls.push_back(file->get_uri());
    if (!launched_) {
        delegate_->open(urls);  // held until the windows are restored
        launch();
        return;
    }
    delegate_->open(urls);
}

void VeskApplication::on_shutdown() {
    if (delegate_) delegate_->shutdown();
    menu_.reset();
    delegate_.reset();
    Gtk::Application::on_shutdown();
}

}  // namespace vesk
