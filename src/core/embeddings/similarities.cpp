/*
 * Keeps scored ids in one flat vector and finds them through an open-addressed table whose slots
 * hold positions in that vector, not the ids themselves. Lookups and inserts share slotFor(),
 * which yields the slot of an id or the free one where it belongs. The table is filled by build(),
 * by buildSplit() on a pool's threads, or by rehash() at the first lookup when the ids are known
 * to be distinct. Once built, entries are appended but not moved, so stored positions stay right
 * when the table grows.
 */
#include "core/embeddings/similarities.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/base/work_pool.h"
#include "core/embeddings/hash_runs.h"

namespace vesk {
namespace {

// The low 32 bits of a slot hold position + 1, so a used slot is never 0, even for position 0 with
// an all-zero tag.
constexpr std::uint64_t kPosition = 0xFFFFFFFFull;
// How many entries ahead their slot is read into the cache.
constexpr std::size_t kLookAhead = 16;

std::uint64_t tag(std::uint64_t hash) { return hash & ~kPosition; }

// Answers of fewer entries are built on one thread.
constexpr std::size_t kSplitFrom = 8192;

}  // namespace

Similarities::Similarities(std::vector<value_type> scores) : entries_(std::move(scores)) { build(); }

Similarities::Similarities(std::vector<value_type> scores, WorkPool& pool) : entries_(std::move(scores)) {
    // buildSplit() only reads entries_, so when it gives up, build() can start over from the full
    // list; it clears the slots itself.
    if (entries_.size() < kSplitFrom || !buildSplit(pool)) build();
}

// A power of two lets hash & mask pick the slot, and the doubling keeps at least half the slots
// free: 5 entries give 16 slots, 20 give bit_ceil(40) = 64.
std::size_t Similarities::slotCountFor(std::size_t entries) {
    return std::bit_ceil(std::max<std::size_t>(entries * 2, 16));
}

Similarities Similarities::ofDistinct(std::vector<value_type> entries) {
    Similarities answer;
    answer.entries_ = std::move(entries);
    // A once_flag can't be moved, so it lives on the heap to keep the class movable.
    if (!answer.entries_.empty()) answer.indexing_ = std::make_unique<std::once_flag>();
    return answer;
}

// A copy's entries are distinct as the original's are: its table is left to be built when asked.
Similarities::Similarities(const Similarities& other) : entries_(other.entries_) {
    if (!entries_.empty()) indexing_ = std::make_unique<std::once_flag>();
}

Similarities& Similarities::operator=(const Similarities& other) {
    if (this != &other) *this = Similarities(other);
    return *this;
}

// Readers that arrive together wait in call_once until one of them has filled the table. Without a
// flag no table is owed.
void Similarities::indexed() const {
    if (indexing_) std::call_once(*indexing_, [this] { rehash(slotCountFor(entries_.size())); });
}

// Drops repeats in place while filling the table: [A 0.5, B 0.3, A 0.7] becomes [A 0.7, B 0.3],
// the later score landing at the id's first position.
void Similarities::build() {
    slots_.assign(slotCountFor(entries_.size()), 0);
    std::size_t mask = slots_.size() - 1;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (i + kLookAhead < entries_.size()) __builtin_prefetch(&slots_[entries_[i + kLookAhead].first.hash() & mask]);
        std::uint64_t hash = entries_[i].first.hash();
        std::uint64_t& slot = slots_[slotFor(entries_[i].first, hash)];
        if (slot) {
            entries_[(slot & kPosition) - 1].second = entries_[i].second;
            continue;
        }
        // kept never exceeds i, so this overwrites no entry that is still to be read.
        entries_[kept] = entries_[i];
        slot = tag(hash) | ++kept;
    }
    entries_.resize(kept);
}

// Entries are sorted by the run of slots their hash falls in (in their order within each run), then
// each run is filled on its own: linear probing inside a run touches no other run, and an entry
// that would probe past the end of its run is placed afterwards, in order, as build() places it.
// With every id once, positions are the entries' own, as build() gives them.
bool Similarities::buildSplit(WorkPool& pool) {
    slots_.assign(std::bit_ceil(entries_.size() * 2), 0);
    auto runs =
        HashRuns::of(pool, entries_.size(), slots_.size(), [&](std::size_t i) { return entries_[i].first.hash(); });
    std::atomic<bool> repeated{false};
    std::vector<std::vector<std::uint32_t>> overflow(HashRuns::kRuns);
    // Each run has its own slots and its own overflow list, and entries_ is only read, so the
    // threads need no lock; the flag they share is atomic.
    pool.forChunks(HashRuns::kRuns, 1, [&](std::size_t first, std::size_t last) {
        for (std::size_t run = first; run < last; ++run) {
            std::size_t end = runs.runEnd(run);
            for (std::size_t k = runs.starts[run]; k < runs.starts[run + 1]; ++k) {
                auto [hash, i] = runs.items[k];
                for (std::size_t at = hash & runs.mask;; ++at) {
                    if (at == end) {
                        overflow[run].push_back(std::uint32_t(i));
                        break;
                    }
                    std::uint64_t& slot = slots_[at];
                    if (!slot) {
                        slot = tag(hash) | (i + 1);
                        break;
                    }
                    if (tag(slot) == tag(hash) && entries_[(slot & kPosition) - 1].first == entries_[i].first) {
                        repeated = true;
                        return;
                    }
                }
            }
        }
    });
    if (repeated) return false;
    std::vector<std::uint32_t> late;
    for (const auto& run : overflow) late.insert(late.end(), run.begin(), run.end());
    // These may probe into a following run or wrap round to slot 0, so they wait until the threads
    // are done. Repeats share a hash and therefore a run: if the first one overflowed, so did the
    // second, and it shows up here as a used slot.
    std::sort(late.begin(), late.end());
    for (std::uint32_t i : late) {
        std::uint64_t hash = entries_[i].first.hash();
        std::uint64_t& slot = slots_[slotFor(entries_[i].first, hash)];
        if (slot) return false;
        slot = tag(hash) | (i + 1);
    }
    return true;
}

void Similarities::assign(const UUIDKey& id, double similarity) {
    indexed();
    // Grows before the slot is looked up, as rehash() would invalidate the reference. With 16
    // slots, 8 entries fit; at the next call (8 + 1) * 2 = 18 exceeds 16 and the table doubles.
    if ((entries_.size() + 1) * 2 > slots_.size()) rehash(std::max<std::size_t>(slots_.size() * 2, 16));
    std::uint64_t hash = id.hash();
    std::uint64_t& slot = slots_[slotFor(id, hash)];
    if (slot) {
        entries_[(slot & kPosition) - 1].second = similarity;
        return;
    }
    entries_.emplace_back(id, similarity);
    slot = tag(hash) | entries_.size();
}

Similarities::const_iterator Similarities::find(const UUIDKey& id) const {
    indexed();
    // A default-constructed answer has no slots, and slotFor() can't probe an empty table.
    if (slots_.empty()) return end();
    std::uint64_t slot = slots_[slotFor(id, id.hash())];
    return slot ? begin() + std::ptrdiff_t((slot & kPosition) - 1) : end();
}

Similarities::const_iterator Similarities::find(std::string_view id) const {
    auto key = UUIDKey::of(id);
    return key ? find(*key) : end();
}

double Similarities::at(const UUIDKey& id) const {
    auto found = find(id);
    if (found == end()) throw std::out_of_range("no similarity for " + id.text());
    return found->second;
}

double Similarities::at(std::string_view id) const {
    auto key = UUIDKey::of(id);
    if (!key) throw std::out_of_range("no similarity for " + std::string(id));
    return at(*key);
}

double& Similarities::operator[](const UUIDKey& id) {
    auto found = find(id);
    // The returned reference points into entries_, so adding another id may invalidate it.
    if (found != end()) return entries_[std::size_t(found - begin())].second;
    assign(id, 0);
    return entries_.back().second;
}

double& Similarities::operator[](std::string_view id) {
    auto key = UUIDKey::of(id);
    if (!key) throw std::invalid_argument("no upper-case UUID: " + std::string(id));
    return (*this)[*key];
}

// Ids are distinct within an answer, so with equal sizes it is enough to look up each entry of one
// side in the other.
bool operator==(const Similarities& a, const Similarities& b) {
    if (a.size() != b.size()) return false;
    return std::all_of(a.begin(), a.end(), [&](const Similarities::value_type& entry) {
        auto found = b.find(entry.first);
        return found != b.end() && found->second == entry.second;
    });
}

// The slot holding the id, else the free slot where it goes.
std::size_t Similarities::slotFor(const UUIDKey& id, std::uint64_t hash) const {
    std::size_t mask = slots_.size() - 1;
    // Ends only because the table has a free slot. The tags are compared first to avoid reading
    // entries_ for most other ids; the full key decides, as different ids can share a tag.
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        std::uint64_t slot = slots_[at];
        if (!slot || (tag(slot) == tag(hash) && entries_[(slot & kPosition) - 1].first == id)) return at;
    }
}

// Compares no ids, so the entries must already be distinct. slotCount must be a power of two
// larger than their number, or the probing would miss slots or never end.
void Similarities::rehash(std::size_t slotCount) const {
    slots_.assign(slotCount, 0);
    std::size_t mask = slotCount - 1;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        std::uint64_t hash = entries_[i].first.hash();
        std::size_t at = hash & mask;
        while (slots_[at]) at = (at + 1) & mask;
        slots_[at] = tag(hash) | (i + 1);
    }
}

}  // namespace vesk
