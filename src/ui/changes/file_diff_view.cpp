/*
 * Chooses between a live diff and a one-line note by whether the file carries a patch.
 */
#include "ui/changes/file_diff_view.h"

#include <gtkmm/label.h>

#include "ui/diff/diff_view.h"

namespace vesk {

FileDiffView::FileDiffView(const ChangeSet::File& file, const std::string& key, std::set<std::string>& expandedHunks,
                           std::optional<std::size_t> lineCap, bool fills)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0) {
    add_css_class("vesk-file-diff");
    if (file.patch) {
        // The parser closure holds its own copy of the patch, so it can run after the caller's
        // file is gone. The expandedHunks set is passed on by reference.
        DiffView::Options options{key, [patch = *file.patch] { return DiffParser::parse(patch); }, lineCap,
                                  file.truncated, fills};
        diff_ = Gtk::make_managed<DiffView>(std::move(options), expandedHunks);
        diff_->set_vexpand(fills);
        append(*diff_);
        return;
    }
    // Reached only without a patch; a binary file is named as such, and any other reason reads as
    // too large.
    auto* note = Gtk::make_managed<Gtk::Label>(file.binary ? "Binary file" : "This file\u2019s diff is too large to show here.");
    note->add_css_class("vesk-file-diff-note");
    note->set_xalign(0);
    append(*note);
}

}  // namespace vesk
