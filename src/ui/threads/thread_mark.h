#pragma once
// The small mark that stands for a thread: the page's site icon for a page thread (and, until tab
// comparisons have their own stacked icons, for a comparison), else the project's seal.

#include <optional>
#include <string>

#include <gtkmm/widget.h>

#include "core/seals/seal_pigment.h"
#include "core/threads/agent_thread.h"
#include "ui/design/seal_view.h"
#include "ui/design/vesk_color.h"

namespace vesk::thread_mark {

struct Options {
    std::string name;                      // the seal's monogram comes from it
    SealPigment pigment = SealPigment::ultramarine;
    std::optional<std::string> monogram;   // none: the name's own
    double size = 16;
    SealState state = SealState::plain;
    VeskColor surface{VeskColor::Token::paper};
};

Gtk::Widget* make(const AgentThread& thread, const Options& options);

}  // namespace vesk::thread_mark
