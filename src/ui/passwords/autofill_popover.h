#pragma once
// The saved accounts for a focused login field, or the saved addresses for an address field, in a
// popover below the field; choosing one fills
// the page through the tab's password flow. The popover leaves the keyboard to the page and closes
// on a click elsewhere.

#include <functional>
#include <memory>
#include <string>

#include <gdkmm/rectangle.h>
#include <gtkmm/box.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/popover.h>
#include <webkit/webkit.h>

#include "core/base/lifetime.h"
#include "core/files/preferences.h"
#include "core/passwords/tab_passwords.h"

namespace vesk {

class AutofillList : public Gtk::Box {
public:
    // `useStrong` answers "Use a strong password", the row of a new password field; `chooseAddress`
    // a saved address's row, those of an address field.
    AutofillList(const AutofillMenu& menu, std::function<void(const AutofillAccount&)> choose,
                 std::function<void()> manage, std::function<void()> useStrong = {},
                 std::function<void(const SavedAddress&)> chooseAddress = {});

    // "Fill a saved password", or "Fill a saved account" for a user-name field without a password
    // field; "New password" for a new password field; "Fill an address" for an address field.
    static std::string header(const AutofillMenu::Field& field);
};

class AutofillPopover : public AutofillPresenting {
public:
    // `view` finds the tab's web view now, if it has one; "Manage Passwords…" stores the pane in
    // `preferences`, those the settings window reads.
    AutofillPopover(std::function<WebKitWebView*()> view, Preferences& preferences);
    ~AutofillPopover() override;

    void show(const AutofillMenu& menu, TabPasswords& passwords) override;
    void hide() override;

    // The popover shown now, if any.
    Gtk::Popover* popover() const { return popover_; }
    // Where the popover points, in view points: the anchor times the page zoom, inside the view;
    // the top middle of the view when the anchor lies outside it.
    static Gdk::Rectangle pointing(const Rect& anchor, double scale, int width, int height);
    // "Manage Passwords…": settings on the passwords pane.
    static void manage(Preferences& preferences);

private:
    void forget();
    void followClicksElsewhere(Gtk::Widget& root);

    std::function<WebKitWebView*()> view_;
    Preferences& preferences_;
    Gtk::Popover* popover_ = nullptr;
    Gtk::Widget* parent_ = nullptr;
    Glib::RefPtr<Gtk::GestureClick> elsewhere_;
    Subscriptions parentGone_;
    Lifetime life_;
};

}  // namespace vesk
