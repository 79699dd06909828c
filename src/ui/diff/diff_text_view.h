#pragma once
// A long diff as one text: a line per hunk header or diff line, indented by the 66-point gutter.
// The text view paints each visible row's fill, numbers and sign itself, below the text, at the
// row's own line position, so rows never drift from their text.

#include <optional>
#include <vector>

#include <gtkmm/textview.h>

#include "core/base/lifetime.h"
#include "core/diff/file_diff.h"
#include "ui/diff/diff_gutter.h"

namespace vesk {

class DiffTextView : public Gtk::TextView {
public:
    using Row = diff_gutter::Row;

    static constexpr int kInset = 4;  // above the first row and below the last

    DiffTextView();

    // Rebuilds text and rows unless the diff equals the one shown.
    void show(const FileDiff& diff);

    const std::vector<Row>& rows() const { return rows_; }
    const std::optional<FileDiff>& shown() const { return shown_; }

    // Rows painted by the last snapshot, first and last index (for tests).
    std::pair<int, int> paintedRows() const { return painted_; }

private:
    static void snapshotLayer(GtkTextView* view, GtkTextViewLayer layer, GtkSnapshot* snapshot);
    void paintRows(GtkSnapshot* snapshot);
    void restyle();

    std::vector<Row> rows_;
    std::optional<FileDiff> shown_;
    Glib::RefPtr<Gtk::TextTag> code_, header_, addWord_, delWord_;
    std::pair<int, int> painted_{0, -1};
    Subscriptions designChanged_;
};

}  // namespace vesk
