#pragma once
// The answer to a question: stored ids with their cosine, held flat as 128-bit keys beside their
// scores, so an answer of any size takes few allocations. Lookups go through an open-addressed
// table of positions, which an answer of ids known to be distinct builds only when first asked.

#include <cstdint>
#include <memory>
#include <mutex>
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

    // Ids that come once each, in this order; the table is built at the first lookup, as an answer
    // that is only read through may never need it.
    static Similarities ofDistinct(std::vector<value_type> entries);

    Similarities(const Similarities& other);
    Similarities& operator=(const Similarities& other);
    Similarities(Similarities&&) noexcept = default;
    Similarities& operator=(Similarities&&) noexcept = default;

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
    static std::size_t slotCountFor(std::size_t entries);
    // Builds the table of a lazily indexed answer once; safe beside other readers.
    void indexed() const;
    void build();
    // False when an id came twice, which only build() orders as it must.
    bool buildSplit(WorkPool& pool);
    std::size_t slotFor(const UUIDKey& id, std::uint64_t hash) const;
    void rehash(std::size_t slotCount) const;

    std::vector<value_type> entries_;
    // Per slot: the upper half of the id's hash beside the entry's position + 1, 0 when free.
    // A power of two, at most half used; empty until indexed() for a lazily indexed answer.
    mutable std::vector<std::uint64_t> slots_;
    // Set while the table may still be owed: the entries are distinct, and the table is built once.
    std::unique_ptr<std::once_flag> indexing_;
};

}  // namespace vesk
