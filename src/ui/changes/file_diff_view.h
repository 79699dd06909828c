#pragma once
// One changed file's diff inside the card and the review: the diff view of its patch, or one line
// saying why there is none.

#include <optional>
#include <set>
#include <string>

#include <gtkmm/box.h>

#include "core/transcripts/change_set.h"

namespace vesk {

class DiffView;

class FileDiffView : public Gtk::Box {
public:
    FileDiffView(const ChangeSet::File& file, const std::string& key, std::set<std::string>& expandedHunks,
                 std::optional<std::size_t> lineCap, bool fills = false);

    // Nothing when the file has no patch.
    DiffView* diffView() const { return diff_; }

private:
    DiffView* diff_ = nullptr;
};

}  // namespace vesk
