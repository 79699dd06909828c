#pragma once

#include <memory>

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include "core/base/lifetime.h"

namespace vesk {

class BrowserModel;
class HistoryModel;
class StartSearchField;
class ToastCenter;

// A private window's empty tab: the heading, the same field without tasks, and what private means.
// The field reads the shared history while `alive` lasts; it sends nothing and keeps no draft.
class PrivateStartPage : public Gtk::ScrolledWindow {
public:
    PrivateStartPage(std::shared_ptr<BrowserModel> browser, HistoryModel& history, Lifetime::Watch alive,
                     ToastCenter* toasts);
    ~PrivateStartPage() override;
    StartSearchField* field() { return field_; }
    const Gtk::Widget& hero() const { return hero_; }

protected:
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    std::shared_ptr<BrowserModel> browser_;
    Gtk::Box hero_{Gtk::Orientation::VERTICAL, 0};
    Gtk::Box bottomGap_;
    StartSearchField* field_ = nullptr;
    Lifetime life_;
};

}  // namespace vesk
