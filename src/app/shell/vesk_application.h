#pragma once
// The GTK application: one instance per user; addresses given on the command line open in a window.

#include <gtkmm/application.h>

namespace vesk {

class VeskApplication : public Gtk::Application {
public:
    static Glib::RefPtr<VeskApplication> create();

protected:
    VeskApplication();
    void on_activate() override;
    void on_open(const type_vec_files& files, const Glib::ustring& hint) override;

private:
    void openWindow(const std::string& address);
};

}  // namespace vesk
