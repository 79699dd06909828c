/*
 * Draws a file's change as a row of small rounded squares. The split into added and removed blocks
 * is worked out once, in the constructor, and snapshot_vfunc only paints it; the size reported by
 * length() comes from the same constants as the drawing, so the two must change together.
 */
#include "ui/changes/diff_stat_view.h"

#include <gdkmm/rgba.h>

#include "ui/design/accessibility.h"
#include "ui/design/design_system.h"

namespace vesk {
namespace {

constexpr float kBlock = 6, kGap = 1.5f, kRadius = 1.5f;

}  // namespace

DiffStatView::DiffStatView(std::int64_t additions, std::int64_t deletions)
    : blocks_(DiffStat::blocks(additions, deletions)) {
    set_valign(Gtk::Align::CENTER);
    accessibility::hide(*this);
}

// Gaps lie only between blocks: five blocks of 6 and four gaps of 1.5 make 30 + 6 = 36 wide.
int DiffStatView::length(Gtk::Orientation orientation) const {
    return orientation == Gtk::Orientation::HORIZONTAL
               ? static_cast<int>(DiffStat::kBlocks * kBlock + (DiffStat::kBlocks - 1) * kGap)
               : static_cast<int>(kBlock);
}

void DiffStatView::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    // The green and red are the same in every appearance; empty blocks follow it.
    const Gdk::RGBA added(62 / 255.0, 154 / 255.0, 108 / 255.0, 1), removed(194 / 255.0, 73 / 255.0, 90 / 255.0, 1);
    // Resolved at each draw, so a redraw after an appearance change picks up the new colour.
    const VeskRGBA line = VeskColor{VeskColor::Token::line2}.resolved(DesignSystem::shared().appearance());
    const Gdk::RGBA empty(line.red, line.green, line.blue, line.alpha);
    for (int i = 0; i < DiffStat::kBlocks; ++i) {
        // Added blocks come first, then removed, then empty: with 3 added and 1 removed, indexes 0
        // to 2 are green, 3 is red and 4 is empty.
        const Gdk::RGBA& colour = i < blocks_.added ? added : i < blocks_.added + blocks_.removed ? removed : empty;
        GskRoundedRect block;
        graphene_rect_t bounds = GRAPHENE_RECT_INIT(static_cast<float>(i) * (kBlock + kGap), 0, kBlock, kBlock);
        gsk_rounded_rect_init_from_rect(&block, &bounds, kRadius);
        // The colour node is a plain rectangle; the clip rounds its corners. Each push needs its
        // pop before the next block.
        gtk_snapshot_push_rounded_clip(snapshot->gobj(), &block);
        gtk_snapshot_append_color(snapshot->gobj(), colour.gobj(), &bounds);
        gtk_snapshot_pop(snapshot->gobj());
    }
}

}  // namespace vesk
