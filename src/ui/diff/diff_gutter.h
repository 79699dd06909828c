#pragma once
// The gutter and tint of one diff row, shared by the row layout and the large text view: a fill
// and change bar across the row, the old number ending at x = 21, the new one at x = 47 and the
// sign centred between 52 and 66.

#include <cstdint>
#include <optional>

#include <gtkmm/snapshot.h>
#include <gtkmm/widget.h>

#include "core/diff/file_diff.h"
#include "ui/design/vesk_color.h"

namespace vesk::diff_gutter {

inline constexpr double kWidth = 66;
inline constexpr double kRowHeight = 18;

struct Row {
    std::optional<DiffLine::Kind> kind;  // none: a hunk header
    std::optional<std::int64_t> oldNumber;
    std::optional<std::int64_t> newNumber;
    bool operator==(const Row&) const = default;
};

// Fill and bar of a row (header rows get paperSunk) from x = 0 to `width`.
void paintTint(GtkSnapshot* snapshot, const Row& row, double y, double height, double width,
               const VeskAppearance& appearance);
// Numbers and sign, centred vertically in the row.
void paintGutter(GtkSnapshot* snapshot, Gtk::Widget& widget, const Row& row, double y,
                 double height, const VeskAppearance& appearance);

}  // namespace vesk::diff_gutter
