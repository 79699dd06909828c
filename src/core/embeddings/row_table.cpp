/*
 * Linear probing over a power-of-two slot array: a key's walk starts at its masked hash and ends
 * at its own slot or the first free one. Adding grows the array first, so a free slot remains to
 * end each walk. Growth moves the slots, so a row pointer from a lookup lasts only until then.
 */
#include "core/embeddings/row_table.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace vesk {

void RowTable::reserve(std::size_t rows) {
    // 100 rows ask for 200 slots and get 256, as the masks need a power of two.
    if (rows * 2 > slots_.size()) rehash(std::bit_ceil(std::max<std::size_t>(rows * 2, 16)));
}

void RowTable::add(std::string_view uuid, const std::string& model, std::int64_t offset, std::int64_t dimension) {
    auto id = key(uuid);
    if (!id) return;
    auto known = std::find(models_.begin(), models_.end(), model);
    if (known == models_.end()) known = models_.insert(models_.end(), model);
    // Must precede slotFor, whose reference a rehash would leave dangling; a ninth row turns 16
    // slots into 32.
    if ((rows_ + 1) * 2 > slots_.size()) rehash(std::max<std::size_t>(slots_.size() * 2, 16));
    Slot& slot = slotFor(*id);
    if (!slot.used()) rows_ += 1;
    // A plain cast would turn 2^32 + 512 into 512.
    bool held = dimension >= 1 && dimension <= std::int64_t(UINT32_MAX);
    slot = Slot{*id, Row{offset, held ? std::uint32_t(dimension) : 0, std::uint32_t(known - models_.begin())}};
}

const RowTable::Row* RowTable::find(const Key& id, std::uint64_t hash) const {
    if (slots_.empty()) return nullptr;
    std::size_t mask = slots_.size() - 1;
    // Wraps round: from slot 15 of 16 to slot 0.
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (!slot.used()) return nullptr;
        if (slot.key == id) return &slot.row;
    }
}

void RowTable::prefetch(std::uint64_t hash) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
}

void RowTable::prefetchSlots(std::size_t first, std::size_t end) const {
    end = std::min(end, slots_.size());
    for (std::size_t at = first; at < end; at += 64 / sizeof(Slot)) __builtin_prefetch(&slots_[at]);
}

std::size_t RowTable::home(const Key& id) const { return id.hash() & (slots_.size() - 1); }

// The slot holding the key, else the free slot where it goes.
RowTable::Slot& RowTable::slotFor(const Key& id) {
    std::size_t mask = slots_.size() - 1;
    std::size_t at = home(id);
    while (slots_[at].used() && !(slots_[at].key == id)) at = (at + 1) & mask;
    return slots_[at];
}

void RowTable::rehash(std::size_t slotCount) {
    // Swapped first, because slotFor probes slots_ under the new mask.
    auto old = std::exchange(slots_, std::vector<Slot, HugePageAllocator<Slot>>(slotCount));
    for (const Slot& slot : old)
        if (slot.used()) slotFor(slot.key) = slot;
}

}  // namespace vesk
