#pragma once
// The address chip's section on content blocking: how many requests were blocked on this page and
// "Allow on this site", or, on an allowed site, that it loads everything and "Block on this site".

#include <functional>
#include <string>

#include <gtkmm.h>

namespace vesk {

class BlockedChipSection : public Gtk::Box {
public:
    // `change` allows the site (true) or blocks it again (false), after the popover closed; without
    // it (a private window keeps no decision) the section says where to allow the site instead.
    BlockedChipSection(int blocked, bool allowed, std::function<void(bool allow)> change, std::function<void()> close);

    Gtk::Button* button() { return button_; }

private:
    Gtk::Button* button_ = nullptr;
};

}  // namespace vesk
