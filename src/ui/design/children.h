#pragma once
// Custom widgets let go of their children and observers when GTK disposes them, which for managed
// widgets comes before the C++ destructor runs.

#include <functional>
#include <utility>
#include <vector>

#include <gtkmm/root.h>
#include <gtkmm/widget.h>
#include <sigc++/trackable.h>

#include "core/base/lifetime.h"

namespace vesk::children {

// Does nothing once the widget's GTK object is gone (a destructor run from GTK's finalize).
inline void unparentAll(Gtk::Widget& widget) {
    if (!widget.gobj()) return;
    while (Gtk::Widget* child = widget.get_first_child()) child->unparent();
}

// Before `leaving` or its children go: a focus inside it goes back to the window, which would
// otherwise keep pointing at a freed widget.
inline void releaseFocus(Gtk::Widget& leaving) {
    auto* root = leaving.get_root();
    auto* focus = root ? root->get_focus() : nullptr;
    if (focus && (focus == &leaving || focus->is_ancestor(leaving))) root->unset_focus();
}

// A custom widget's one teardown: lets go of its children and observers once, on GTK's dispose (which
// for a managed widget comes before the C++ destructor) or else when its C++ object goes. Declared as
// the widget's last member, so it runs while the other members are still there:
//
//     children::Teardown teardown_{*this, [this] { release(); }};
//     children::Teardown teardown_{*this};  // only unparents the children
class Teardown : public sigc::trackable {
public:
    explicit Teardown(Gtk::Widget& owner) : Teardown(owner, [&owner] { unparentAll(owner); }) {}
    Teardown(Gtk::Widget& owner, std::function<void()> release) : release_(std::move(release)) {
        owner.signal_destroy().connect(sigc::mem_fun(*this, &Teardown::run));
    }
    ~Teardown() { run(); }
    Teardown(const Teardown&) = delete;
    Teardown& operator=(const Teardown&) = delete;

private:
    void run() {
        if (auto release = std::exchange(release_, nullptr)) release();
    }

    std::function<void()> release_;
};

// Cuts `connections` when GTK disposes `widget` or its C++ object goes, whichever comes first: for
// observations a plain widget (a slot) holds for its content.
inline void cutWhenGone(Gtk::Widget& widget, std::vector<sigc::connection> connections) {
    struct Holder : sigc::trackable {
        Subscriptions held;
        void cut() { held.cut(); }
    };
    auto* holder = new Holder;
    holder->held += std::move(connections);
    widget.add_destroy_notify_callback(holder, [](sigc::notifiable* data) { delete static_cast<Holder*>(data); });
    widget.signal_destroy().connect(sigc::mem_fun(*holder, &Holder::cut));
}

// A lifetime that ends when GTK disposes `widget` or its C++ object goes, whichever comes first: for
// work on a widget that keeps no `Lifetime` of its own (a form's control, a slot, a child).
inline Lifetime::Watch lifetimeOf(Gtk::Widget& widget) {
    struct Holder : sigc::trackable {
        Lifetime life;
        void end() { life.end(); }
    };
    auto* holder = new Holder;
    widget.add_destroy_notify_callback(holder, [](sigc::notifiable* data) { delete static_cast<Holder*>(data); });
    widget.signal_destroy().connect(sigc::mem_fun(*holder, &Holder::end));
    return holder->life.watch();
}

}  // namespace vesk::children
