#pragma once
// The modal sheet that shows a reading block verbatim: before a task is sent (the composer's
// reading chip) and after (the sent turn's chip in a transcript).

#include <functional>
#include <string>

#include <gtkmm/textview.h>
#include <gtkmm/window.h>

namespace vesk {

class ReadingBlockSheet : public Gtk::Window {
public:
    // `done` runs on "Done" (Return presses it) and on any other dismissal.
    ReadingBlockSheet(const std::string& title, const std::string& block, std::function<void()> done);
    // Modal over the window that holds `owner`, when it has one.
    void presentOver(Gtk::Widget& owner);

    // The text shown, for tests.
    std::string block() const;

private:
    std::function<void()> done_;
    Gtk::TextView* text_ = nullptr;
};

}  // namespace vesk
