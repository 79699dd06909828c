#pragma once
// Whether one of the application's windows is active, told to `AppActivity` as it changes; the
// default-browser state is read again each time the application comes back.

namespace Gtk {
class Application;
}

namespace vesk {

class DefaultBrowser;

class ApplicationActivity {
public:
    // `application`: whose windows count; none in some tests, which leaves it inactive.
    ApplicationActivity(Gtk::Application* application, DefaultBrowser& defaultBrowser);

    const bool& active() const { return active_; }
    // A window became or stopped being active.
    void windowChanged();

private:
    Gtk::Application* application_;
    DefaultBrowser& defaultBrowser_;
    bool active_ = false;
};

}  // namespace vesk
