#pragma once
// The root view of every window: paints the wall, carries the appearance (stored wall, dark,
// contrast, reduced motion) that the views below read, and rebuilds its content when the text
// scale changes so every size is computed again. It also holds the window's live status: a label
// out of sight that screen readers follow, where the window's announcements are put.

#include <functional>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include "core/base/lifetime.h"
#include "ui/design/vesk_color.h"

namespace vesk {

class VeskWindowRoot : public Gtk::Box {
public:
    using Content = std::function<Gtk::Widget*()>;  // a managed widget

    explicit VeskWindowRoot(Content content);

    VeskAppearance appearance() const;
    bool reduceMotion() const;
    double builtFactor() const { return builtFactor_; }

    // The label with the status role that announcements are put in.
    Gtk::Label& liveStatus() { return liveStatus_; }
    // Says the text through the live status; the same text again is said again.
    void announce(const std::string& text);

    // The root that is the window's child, or nullptr.
    static VeskWindowRoot* ofWindow(Gtk::Window& window);
    // The root around a widget, or nullptr outside one.
    static VeskWindowRoot* of(const Gtk::Widget& widget);
    // The appearance a widget draws with: its root's, else the application's.
    static VeskAppearance appearanceOf(const Gtk::Widget& widget);

private:
    void follow();
    void rebuild();
    void dropFocusLeftBehind();

    Content content_;
    Gtk::Overlay layers_;
    Gtk::Label liveStatus_;
    Gtk::Widget* built_ = nullptr;
    double builtFactor_ = 0;
    Subscriptions designChanged_;
};

}  // namespace vesk
