#include "ui/transcript/change_set_row.h"

#include "ui/transcript/transcript_parts.h"

namespace vesk {

std::string changeSummary(const ChangeSet& set) {
    std::size_t files = set.files.size();
    std::string text = std::to_string(files) + (files == 1 ? " file changed" : " files changed") + " \u00b7 +" +
                       std::to_string(set.additions) + " \u2212" + std::to_string(set.deletions);
    if (set.undoneAt) text += " \u00b7 undone";
    return text;
}

ChangeSetMaker& changeSetMaker() {
    static ChangeSetMaker maker = [](const ChangeSet& set, const std::string&, const std::string&, const ThreadContext&) {
        auto* row = transcript::label(changeSummary(set), "vesk-change-summary s12 tnum");
        return static_cast<Gtk::Widget*>(row);
    };
    return maker;
}

}  // namespace vesk
