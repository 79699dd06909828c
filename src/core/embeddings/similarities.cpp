#include "core/embeddings/similarities.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "core/embeddings/row_table.h"

namespace vesk {
namespace {

std::uint64_t word(const char* text) {
    std::uint64_t value;
    std::memcpy(&value, text, 8);
    return value;
}

// Spreads the 36 bytes of an id over all 64 bits.
std::uint64_t hashed(std::string_view id) {
    const char* text = id.data();
    std::uint64_t value = word(text) ^ std::rotl(word(text + 9), 13) ^ std::rotl(word(text + 19), 29) ^
                          std::rotl(word(text + 28), 43);
    value ^= value >> 33;
    value *= 0xFF51AFD7ED558CCDull;
    value ^= value >> 33;
    value *= 0xC4CEB9FE1A85EC53ull;
    return value ^ (value >> 33);
}

}  // namespace

UUIDText::UUIDText(std::string_view text) { std::memcpy(text_.data(), text.data(), kSize); }

std::optional<UUIDText> UUIDText::of(std::string_view text) {
    if (!RowTable::key(text)) return std::nullopt;
    return UUIDText(text);
}

void Similarities::reserve(std::size_t count) {
    entries_.reserve(count);
    if (count * 2 > slots_.size()) rehash(std::bit_ceil(std::max<std::size_t>(count * 2, 16)));
}

void Similarities::assign(const UUIDText& id, double similarity) {
    if ((entries_.size() + 1) * 2 > slots_.size()) rehash(std::max<std::size_t>(slots_.size() * 2, 16));
    std::uint32_t* slot = slotFor(id);
    if (*slot) {
        entries_[*slot - 1].second = similarity;
        return;
    }
    entries_.emplace_back(id, similarity);
    *slot = std::uint32_t(entries_.size());
}

Similarities::const_iterator Similarities::find(std::string_view id) const {
    const std::uint32_t* slot = slotFor(id);
    return slot && *slot ? entries_.begin() + (*slot - 1) : entries_.end();
}

double Similarities::at(std::string_view id) const {
    auto found = find(id);
    if (found == end()) throw std::out_of_range("no similarity for " + std::string(id));
    return found->second;
}

double& Similarities::operator[](std::string_view id) {
    auto uuid = UUIDText::of(id);
    if (!uuid) throw std::invalid_argument("no upper-case UUID: " + std::string(id));
    if (auto found = find(id); found != end()) return entries_[std::size_t(found - begin())].second;
    assign(*uuid, 0);
    return entries_.back().second;
}

bool operator==(const Similarities& a, const Similarities& b) {
    if (a.size() != b.size()) return false;
    return std::all_of(a.begin(), a.end(), [&](const Similarities::value_type& entry) {
        auto found = b.find(entry.first);
        return found != b.end() && found->second == entry.second;
    });
}

// The slot holding the id, else the free slot where it goes; nothing when the id cannot be held.
const std::uint32_t* Similarities::slotFor(std::string_view id) const {
    if (slots_.empty() || id.size() != UUIDText::kSize) return nullptr;
    std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hashed(id) & mask;; at = (at + 1) & mask) {
        std::uint32_t slot = slots_[at];
        if (!slot || entries_[slot - 1].first.view() == id) return &slots_[at];
    }
}

std::uint32_t* Similarities::slotFor(std::string_view id) {
    return const_cast<std::uint32_t*>(std::as_const(*this).slotFor(id));
}

void Similarities::rehash(std::size_t slotCount) {
    slots_.assign(slotCount, 0);
    std::size_t mask = slotCount - 1;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        std::size_t at = hashed(entries_[i].first) & mask;
        while (slots_[at]) at = (at + 1) & mask;
        slots_[at] = std::uint32_t(i + 1);
    }
}

}  // namespace vesk
