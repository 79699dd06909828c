#pragma once
// The rows of one month by id, for finding many asked ids quickly: ids as 128-bit keys in one
// contiguous open-addressed table, model keys numbered per month.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/embeddings/huge_pages.h"
#include "core/embeddings/uuid_key.h"

namespace vesk {

class RowTable {
public:
    using Key = UUIDKey;
    struct Row {
        std::int64_t offset = 0;
        std::uint32_t dimension = 0;  // 0 for a stored dimension outside 1 to 2^32 - 1
        std::uint32_t model = 0;      // index into model()
    };

    // A key that tells upper-case UUID texts apart; nothing for any other text.
    static std::optional<Key> key(std::string_view uuid) { return UUIDKey::of(uuid); }

    void reserve(std::size_t rows);
    // A later row of the same id replaces the earlier one; texts that are no upper-case UUID are left out.
    void add(std::string_view uuid, const std::string& model, std::int64_t offset, std::int64_t dimension);
    const Row* find(const Key& key) const { return find(key, key.hash()); }
    const Row* find(const Key& key, std::uint64_t hash) const;
    // A power of two; a key's home slot is its hash masked by slotCount() - 1.
    std::size_t slotCount() const { return slots_.size(); }
    // The slot of a row that find() answered: a number below slotCount() that tells rows apart.
    std::size_t slotOf(const Row& row) const {
        return std::size_t(reinterpret_cast<const Slot*>(reinterpret_cast<const char*>(&row) - offsetof(Slot, row)) -
                           slots_.data());
    }
    // Starts loading the slot of a key that find will be asked for soon.
    void prefetch(const Key& key) const { prefetch(key.hash()); }
    void prefetch(std::uint64_t hash) const;
    // Starts loading the slots [first, end), read in order: faster than as many lookups at random.
    void prefetchSlots(std::size_t first, std::size_t end) const;
    const std::string& model(std::uint32_t index) const { return models_[index]; }
    std::size_t modelCount() const { return models_.size(); }
    bool empty() const { return rows_ == 0; }

private:
    static constexpr std::uint32_t kFree = UINT32_MAX;  // the model of a free slot
    // 32 bytes, so that a slot never spans two cache lines.
    struct Slot {
        Key key;
        Row row{0, 0, kFree};
        bool used() const { return row.model != kFree; }
    };
    std::size_t home(const Key& key) const;
    Slot& slotFor(const Key& key);
    void rehash(std::size_t slotCount);

    std::vector<Slot, HugePageAllocator<Slot>> slots_;  // a power of two, at most half used
    std::size_t rows_ = 0;
    std::vector<std::string> models_;
};

}  // namespace vesk
