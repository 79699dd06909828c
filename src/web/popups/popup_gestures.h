#pragma once
// The user's presses on a web view, each of which may open one pop-up: a page that opens several
// windows from one click gets the first, and the rest are refused as blocked ones are.

#include <cstdint>

#include <gtk/gtk.h>

namespace vesk::web {

class PopupGestures {
public:
    // Watches the presses (pointer buttons, keys, touches) that reach `view`.
    explicit PopupGestures(GtkWidget* view);
    ~PopupGestures();
    PopupGestures(const PopupGestures&) = delete;
    PopupGestures& operator=(const PopupGestures&) = delete;

    // Whether a pop-up the page asks for now may open: true once for each press.
    bool takePopup();

private:
    GtkEventController* controller_;
    std::uint64_t presses_ = 0;
    std::uint64_t used_ = 0;
};

}  // namespace vesk::web
