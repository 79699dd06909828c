#pragma once
// The small mark that stands for a thread: the compared pages' stacked site icons for a comparison,
// the page's site icon, as the window has stored it, for a page thread, else the project's seal.

#include <memory>
#include <optional>
#include <string>

#include <gtkmm/widget.h>

#include "core/seals/seal_pigment.h"
#include "core/threads/agent_thread.h"
#include "ui/design/seal_view.h"
#include "ui/design/vesk_color.h"

namespace vesk {
class BrowserModel;
}

namespace vesk::thread_mark {

struct Options {
    std::string name;                      // the seal's monogram comes from it
    SealPigment pigment = SealPigment::ultramarine;
    std::optional<std::string> monogram;   // none: the name's own
    double size = 16;
    SealState state = SealState::plain;
    VeskColor surface{VeskColor::Token::paper};
    std::shared_ptr<BrowserModel> browser;  // its store gives a page thread's site icon
};

Gtk::Widget* make(const AgentThread& thread, const Options& options);

}  // namespace vesk::thread_mark
