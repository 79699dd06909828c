#pragma once
// The root view of every window: paints the wall, carries the appearance (stored wall, dark,
// contrast, reduced motion) that the views below read, and rebuilds its content when the text
// scale changes so every size is computed again.

#include <functional>

#include <gtkmm/box.h>

#include "ui/design/vesk_color.h"

namespace vesk {

class VeskWindowRoot : public Gtk::Box {
public:
    using Content = std::function<Gtk::Widget*()>;  // a managed widget

    explicit VeskWindowRoot(Content content);
    ~VeskWindowRoot() override;

    VeskAppearance appearance() const;
    bool reduceMotion() const;
    double builtFactor() const { return builtFactor_; }

    // The root around a widget, or nullptr outside one.
    static VeskWindowRoot* of(const Gtk::Widget& widget);
    // The appearance a widget draws with: its root's, else the application's.
    static VeskAppearance appearanceOf(const Gtk::Widget& widget);

private:
    void follow();
    void rebuild();

    Content content_;
    Gtk::Widget* built_ = nullptr;
    double builtFactor_ = 0;
    sigc::connection designChanged_;
};

}  // namespace vesk
