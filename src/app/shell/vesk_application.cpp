#include "app/shell/vesk_application.h"

#include <gtkmm/window.h>
#include <webkit/webkit.h>

namespace vesk {

Glib::RefPtr<VeskApplication> VeskApplication::create() {
    return Glib::make_refptr_for_instance<VeskApplication>(new VeskApplication());
}

VeskApplication::VeskApplication()
    : Gtk::Application("app.vesk.Vesk", Gio::Application::Flags::HANDLES_OPEN) {
    Glib::set_application_name("Vesk");
}

void VeskApplication::on_activate() { openWindow("about:blank"); }

void VeskApplication::on_open(const type_vec_files& files, const Glib::ustring&) {
    for (const auto& file : files) openWindow(file->get_uri());
}

void VeskApplication::openWindow(const std::string& address) {
    auto* window = new Gtk::Window();
    window->set_title("Vesk");
    window->set_default_size(1280, 860);
    GtkWidget* view = webkit_web_view_new();
    window->set_child(*Gtk::manage(Glib::wrap(view)));
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address.c_str());
    add_window(*window);
    window->signal_hide().connect([window] { delete window; });
    window->present();
}

}  // namespace vesk
