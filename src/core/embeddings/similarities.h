#pragma once
// The answer to a question: stored ids with their cosine, held flat as 128-bit keys beside their
// scores, so an answer of any size takes two allocations. Lookups go through an open-addressed
// table of positions.

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "core/embeddings/uuid_key.h"

namespace vesk {

class WorkPool;

class Similarities {
public:
    using value_type = std::pair<UUIDKey, double>;
    using const_iterator = std::vector<value_type>::const_iterator;
    using iterator = const_iterator;

    Similarities() = default;
    // Scores in the order they were found: a later score of an id replaces the earlier one.
    explicit Similarities(std::vector<value_type> scores);
    // The same, with the table of a large answer built by the pool's threads.
    Similarities(std::vector<value_type> scores, WorkPool& pool);

    // An answer of known size written by several threads at once, one entry at each position.
    class Filling {
    public:
        explicit Filling(std::size_t size);
        // The entry at `position`; safe beside calls for other positions. False when another
        // position holds the same id, which then stays unindexed here.
        bool put(std::size_t position, const UUIDKey& id, double similarity);
        // Starts loading the slot of an id that will be put soon.
        void prefetch(const UUIDKey& id) const { __builtin_prefetch(&slots_[id.hash() & (slots_.size() - 1)]); }
        // Once every position was put, each id once: the answer built from the entries in order.
        Similarities finished() &&;
        // The entries as put, positions not put left as they were.
        std::vector<value_type> entries() && { return std::move(entries_); }

    private:
        std::vector<value_type> entries_;
        std::vector<std::uint64_t> slots_;
    };

    // A later score of the same id replaces the earlier one.
    void assign(const UUIDKey& id, double similarity);

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

    // Ids in text are upper-case UUIDs; any other text has no score.
    const_iterator find(const UUIDKey& id) const;
    const_iterator find(std::string_view id) const;
    bool contains(const UUIDKey& id) const { return find(id) != end(); }
    bool contains(std::string_view id) const { return find(id) != end(); }
    // Throws std::out_of_range when the id has no score.
    double at(const UUIDKey& id) const;
    double at(std::string_view id) const;
    // The id's score, added as 0 when it had none; throws std::invalid_argument for text that is
    // no upper-case UUID.
    double& operator[](const UUIDKey& id);
    double& operator[](std::string_view id);

    // The same ids with the same scores, in any order.
    friend bool operator==(const Similarities& a, const Similarities& b);

private:
    Similarities(std::vector<value_type> entries, std::vector<std::uint64_t> slots)
        : entries_(std::move(entries)), slots_(std::move(slots)) {}
    static std::size_t slotCountFor(std::size_t entries);
    void build();
    // False when an id came twice, which only build() orders as it must.
    bool buildSplit(WorkPool& pool);
    std::size_t slotFor(const UUIDKey& id, std::uint64_t hash) const;
    void rehash(std::size_t slotCount);

    std::vector<value_type> entries_;
    // Per slot: the upper half of the id's hash beside the entry's position + 1, 0 when free.
    // A power of two, at most half used.
    std::vector<std::uint64_t> slots_;
};

}  // namespace vesk
