#pragma once
// The change views as the thread views host them: the card for a transcript's change-set block
// and the review for the threads layer, each given the thread context.

#include <string>

#include <gtkmm/widget.h>

#include "core/threads/threads_navigator.h"
#include "core/transcripts/change_set.h"

namespace vesk {

struct ThreadContext;

namespace change_views {

Gtk::Widget* card(const ChangeSet& set, const std::string& turnID, const std::string& threadID,
                  const ThreadContext& context);
Gtk::Widget* review(const ThreadsNavigator::Review& review, const ThreadContext& context);

}  // namespace change_views
}  // namespace vesk
