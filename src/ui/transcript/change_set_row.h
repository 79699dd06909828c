#pragma once
// The row of a turn's file changes. The change-set card replaces the one-line summary by
// installing its maker here; until then a turn shows "3 files changed · +12 −4".

#include <functional>
#include <string>

#include <gtkmm/widget.h>

#include "core/transcripts/change_set.h"
#include "core/workspace/thread_context.h"

namespace vesk {

using ChangeSetMaker = std::function<Gtk::Widget*(const ChangeSet& set, const std::string& turnID,
                                                  const std::string& threadID, const ThreadContext& context)>;

// The maker every turn uses; set it once at start-up to host the change-set card.
ChangeSetMaker& changeSetMaker();

// "1 file changed · +3 −0", with " · undone" once the changes were undone.
std::string changeSummary(const ChangeSet& set);

}  // namespace vesk
