#pragma once
// The toasts of a window at the bottom of its content: newest on top, at most two, each with its
// icon, text, action button and a dismiss button; the pointer resting on a toast pauses its timer.
// For a moment after a toast leaves, a click meant for it hits nothing.

#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/gestureclick.h>

#include "core/base/lifetime.h"
#include "core/base/timer.h"
#include "core/toasts/toast_center.h"

namespace vesk {

class ToastView : public Gtk::Box {
public:
    ToastView(const ToastCenter::Toast& toast, ToastCenter& center);
};

class ToastStack : public Gtk::Box {
public:
    // After a toast leaves, clicks in the window do nothing for this long: one meant for the toast
    // would land on what it uncovered.
    static constexpr unsigned kHeldMs = 300;

    explicit ToastStack(ToastCenter& center);
    ~ToastStack() override;

protected:
    // Only the toasts take clicks, not the room beside them.
    bool contains_vfunc(double, double) const override { return false; }

private:
    void rebuild();
    void holdClicks();
    void guardWindow();

    ToastCenter& center_;
    std::vector<std::string> shownIDs_;
    bool holding_ = false;
    Subscriptions observation_;
    OwnedTimer release_;
    Glib::RefPtr<Gtk::GestureClick> guard_;
};

// The icon name GTK shows for a toast's symbol.
std::string toastIconName(const std::string& symbol);

}  // namespace vesk
