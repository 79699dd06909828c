#pragma once
// The baseline of the in-process benchmarks: a plain window of web views in a stack, one per
// address, whose Ctrl+`key` runs `onKey`.

#include <functional>
#include <string>
#include <vector>

#include <gtkmm.h>
#include <webkit/webkit.h>

namespace vesk::bench {

struct StackWindow {
    Gtk::Window window;
    Gtk::Stack stack;
    std::vector<WebKitWebView*> views;

    StackWindow(const std::vector<std::string>& addresses, guint key, std::function<void()> onKey) {
        window.set_default_size(1280, 820);
        window.set_child(stack);
        for (const auto& address : addresses) views.push_back(add(address));
        auto keys = Gtk::EventControllerKey::create();
        keys->signal_key_pressed().connect(
            [key, onKey](guint pressed, guint, Gdk::ModifierType state) {
                if (pressed != key || (state & Gdk::ModifierType::CONTROL_MASK) == Gdk::ModifierType{}) return false;
                onKey();
                return true;
            },
            false);
        // Ahead of the web view, which takes keys such as Tab for the page's own focus.
        keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
        window.add_controller(keys);
        window.present();
    }

    // A new web view in the stack, loading `address`.
    WebKitWebView* add(const std::string& address) {
        auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
        stack.add(*Gtk::manage(Glib::wrap(GTK_WIDGET(view))));
        webkit_web_view_load_uri(view, address.c_str());
        return view;
    }
    void show(WebKitWebView* view) { stack.set_visible_child(*Glib::wrap(GTK_WIDGET(view))); }
    bool loaded() const {
        for (auto* view : views) {
            if (webkit_web_view_is_loading(view)) return false;
        }
        return true;
    }
};

}  // namespace vesk::bench
