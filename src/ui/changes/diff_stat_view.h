#pragma once
// Five small blocks showing, on a logarithmic scale, how large a file's change is and how it
// splits between added (green) and removed (red) lines; empty blocks in `line2`. 36 × 6 points,
// hidden from accessibility (the row around it speaks the counts).

#include <cstdint>

#include <gtkmm/widget.h>

#include "core/diff/diff_stat.h"
#include "ui/design/fixed_size.h"

namespace vesk {

class DiffStatView : public FixedSize {
public:
    DiffStatView(std::int64_t additions, std::int64_t deletions);

    DiffStat::Blocks blocks() const { return blocks_; }

protected:
    int length(Gtk::Orientation orientation) const override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    DiffStat::Blocks blocks_;
};

}  // namespace vesk
