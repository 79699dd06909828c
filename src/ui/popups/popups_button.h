#pragma once
// The address field's count of pop-ups blocked on the tab's page; a click opens a popover that
// says so and offers "Allow pop-ups from this site".

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>

#include "core/base/lifetime.h"
#include "core/browser/browser_tab.h"

namespace vesk {

class PopupsButton : public Gtk::Button {
public:
    static constexpr const char* kAllow = "Allow pop-ups from this site";

    PopupsButton();
    ~PopupsButton() override;
    void setTab(TabPointer tab);

    Gtk::Popover& popover() { return popover_; }
    Gtk::Button& allowButton() { return allow_; }
    Gtk::Label& sentence() { return sentence_; }
    Gtk::Label& count() { return count_; }

    // "Vesk blocked a pop-up on this page." or "Vesk blocked 3 pop-ups on this page."
    static std::string sentenceFor(int count);

private:
    void update();
    void allow();

    TabPointer tab_;
    Gtk::Box face_{Gtk::Orientation::HORIZONTAL, 3};
    Gtk::Image glyph_;
    Gtk::Label count_;
    Gtk::Popover popover_;
    Gtk::Box content_{Gtk::Orientation::VERTICAL, 10};
    Gtk::Label sentence_;
    Gtk::Button allow_{kAllow};
    Subscriptions tabConnections_;
};

}  // namespace vesk
