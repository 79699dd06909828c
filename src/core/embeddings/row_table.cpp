#include "core/embeddings/row_table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace vesk {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Whether each of the eight bytes lies in [low, high]; every byte must be below 0x80.
std::uint64_t bytesWithin(std::uint64_t bytes, std::uint64_t low, std::uint64_t high) {
    return (bytes + (0x80 - low) * kOnes) & ~(bytes + (0x7F - high) * kOnes) & kHighBits;
}

// Eight upper-case hex digits (first digit in the lowest byte) as 32 bits; nothing for other bytes.
std::optional<std::uint64_t> hexWord(std::uint64_t bytes) {
    if (bytes & kHighBits) return std::nullopt;
    if ((bytesWithin(bytes, '0', '9') | bytesWithin(bytes, 'A', 'F')) != kHighBits) return std::nullopt;
    std::uint64_t digits = (bytes & 0x0F0F0F0F0F0F0F0Full) + ((bytes >> 6) & kOnes) * 9;
    digits = (digits | (digits >> 4)) & 0x00FF00FF00FF00FFull;
    digits = (digits | (digits >> 8)) & 0x0000FFFF0000FFFFull;
    return (digits | (digits >> 16)) & 0xFFFFFFFFull;
}

std::uint64_t load64(const char* text) {
    std::uint64_t value;
    std::memcpy(&value, text, 8);
    return value;
}

std::uint64_t load32(const char* text) {
    std::uint32_t value;
    std::memcpy(&value, text, 4);
    return value;
}

std::uint64_t mixed(std::uint64_t value) {
    value ^= value >> 33;
    value *= 0xFF51AFD7ED558CCDull;
    value ^= value >> 33;
    value *= 0xC4CEB9FE1A85EC53ull;
    return value ^ (value >> 33);
}

}  // namespace

std::optional<RowTable::Key> RowTable::key(std::string_view uuid) {
    if (uuid.size() != 36 || uuid[8] != '-' || uuid[13] != '-' || uuid[18] != '-' || uuid[23] != '-') return std::nullopt;
    const char* text = uuid.data();
    // Digits 0-7, 9-12 with 14-17, 19-22 with 32-35, 24-31.
    auto a = hexWord(load64(text));
    auto b = hexWord(load32(text + 9) | load32(text + 14) << 32);
    auto c = hexWord(load32(text + 19) | load32(text + 32) << 32);
    auto d = hexWord(load64(text + 24));
    if (!a || !b || !c || !d) return std::nullopt;
    return Key{*a << 32 | *b, *c << 32 | *d};
}

void RowTable::reserve(std::size_t rows) {
    if (rows * 2 > slots_.size()) rehash(std::bit_ceil(std::max<std::size_t>(rows * 2, 16)));
}

void RowTable::add(std::string_view uuid, const std::string& model, std::int64_t offset, std::int64_t dimension) {
    auto id = key(uuid);
    if (!id) return;
    auto known = std::find(models_.begin(), models_.end(), model);
    if (known == models_.end()) known = models_.insert(models_.end(), model);
    if ((rows_ + 1) * 2 > slots_.size()) rehash(std::max<std::size_t>(slots_.size() * 2, 16));
    Slot& slot = slotFor(*id);
    if (!slot.used) rows_ += 1;
    slot = Slot{*id, Row{offset, dimension, std::uint32_t(known - models_.begin())}, true};
}

const RowTable::Row* RowTable::find(const Key& id) const {
    if (slots_.empty()) return nullptr;
    std::size_t mask = slots_.size() - 1;
    for (std::size_t at = home(id);; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (!slot.used) return nullptr;
        if (slot.key == id) return &slot.row;
    }
}

void RowTable::prefetch(const Key& id) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[home(id)]);
}

std::size_t RowTable::home(const Key& id) const { return mixed(id.high ^ mixed(id.low)) & (slots_.size() - 1); }

// The slot holding the key, else the free slot where it goes.
RowTable::Slot& RowTable::slotFor(const Key& id) {
    std::size_t mask = slots_.size() - 1;
    std::size_t at = home(id);
    while (slots_[at].used && !(slots_[at].key == id)) at = (at + 1) & mask;
    return slots_[at];
}

void RowTable::rehash(std::size_t slotCount) {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slotCount));
    for (const Slot& slot : old)
        if (slot.used) slotFor(slot.key) = slot;
}

}  // namespace vesk
