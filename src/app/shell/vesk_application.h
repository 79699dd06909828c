#pragma once
// The GTK application: one instance per user and profile (--profile NAME). Addresses and files
// given on the command line, or by the desktop while Vesk runs, open in the front window;
// --new-window and --new-private-window reach the running instance as actions.

#include <memory>

#include <gtkmm/application.h>

namespace vesk {

class VeskAppDelegate;
class MainMenu;

class VeskApplication : public Gtk::Application {
public:
    static constexpr const char* kIdentifier = "app.vesk.Vesk";

    static Glib::RefPtr<VeskApplication> create(const std::string& identifier = kIdentifier);
    ~VeskApplication() override;

    VeskAppDelegate* delegate() const { return delegate_.get(); }

protected:
    explicit VeskApplication(const std::string& identifier);
    void on_startup() override;
    void on_activate() override;
    void on_open(const type_vec_files& files, const Glib::ustring& hint) override;
    void on_shutdown() override;

private:
    int handleLocalOptions(const Glib::RefPtr<Glib::VariantDict>& options);
    void launch();

    std::unique_ptr<VeskAppDelegate> delegate_;
    std::unique_ptr<MainMenu> menu_;
    bool launched_ = false;
};

}  // namespace vesk
