#pragma once
// The toasts of a window at the bottom of its content: newest on top, at most two, each with its
// icon, text, action button and a dismiss button; the pointer resting on a toast pauses its timer.

#include <gtkmm/box.h>
#include <sigc++/connection.h>

#include "core/toasts/toast_center.h"

namespace vesk {

class ToastView : public Gtk::Box {
public:
    ToastView(const ToastCenter::Toast& toast, ToastCenter& center);
};

class ToastStack : public Gtk::Box {
public:
    explicit ToastStack(ToastCenter& center);
    ~ToastStack() override;

private:
    void rebuild();

    ToastCenter& center_;
    sigc::connection observation_;
};

// The icon name GTK shows for a toast's symbol.
std::string toastIconName(const std::string& symbol);

}  // namespace vesk
