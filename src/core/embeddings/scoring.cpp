// Scoring a question against stored vectors: the cosine between (question - mean) and
// (stored - mean) under the same model key.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include "core/base/identifiers.h"
#include "core/embeddings/embedding_index.h"
#include "core/embeddings/half_floats.h"
#include "core/embeddings/hash_runs.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

// A model key takes part only once this many vectors were stored under it.
constexpr std::int64_t kMinimumStored = 24;

// How many ids ahead their slot in a month's table, or their text, is read into the cache.
constexpr std::size_t kLookAhead = 16;

// Ids per chunk of lookups, and rows per chunk of scoring (256 KB of 512-dimension vectors): small
// enough that a helper held up inside a chunk keeps the others waiting only briefly.
constexpr std::size_t kIdChunk = 2048;
constexpr std::size_t kRowChunk = 256;

// The keys of the ids in canonical form as they are, others converted, and those without a UUID dropped.
std::vector<UUIDKey> keysOf(WorkPool& pool, const std::vector<std::string>& ids) {
    std::vector<UUIDKey> keys(ids.size());
    std::vector<unsigned char> held(ids.size(), 0);
    std::atomic<std::size_t> heldCount{0};
    pool.forChunks(ids.size(), kIdChunk, [&](std::size_t begin, std::size_t end) {
        std::size_t counted = 0;
        for (std::size_t i = begin; i < end; ++i) {
            if (i + kLookAhead < end) __builtin_prefetch(ids[i + kLookAhead].data());
            auto key = UUIDKey::of(ids[i]);
            if (!key) {
                if (auto uuid = normalizedUUID(ids[i])) key = UUIDKey::of(*uuid);
            }
            if (key) {
                keys[i] = *key;
                held[i] = 1;
                counted += 1;
            }
        }
        heldCount += counted;
    });
    if (heldCount == keys.size()) return keys;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (held[i]) keys[kept++] = keys[i];
    keys.resize(kept);
    return keys;
}

// The month's row of each id, or none. A long list is looked up run by run of the table's slots,
// each run by one thread, which then reads a small part of the table rather than all of it at random.
std::vector<std::optional<RowTable::Row>> findRows(WorkPool& pool, const RowTable& table, std::span<const UUIDKey> ids,
                                                   std::size_t& foundCount) {
    std::vector<std::optional<RowTable::Row>> found(ids.size());
    foundCount = 0;
    if (ids.size() < kIdChunk || table.slotCount() < HashRuns::kRuns) {
        for (std::size_t i = 0; i < std::min(kLookAhead, ids.size()); ++i) table.prefetch(ids[i]);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (i + kLookAhead < ids.size()) table.prefetch(ids[i + kLookAhead]);
            if (const RowTable::Row* row = table.find(ids[i])) {
                found[i] = *row;
                foundCount += 1;
            }
        }
        return found;
    }
    std::atomic<std::size_t> counted{0};
    auto runs = HashRuns::of(pool, ids.size(), table.slotCount(), [&](std::size_t i) { return ids[i].hash(); });
    pool.forChunks(HashRuns::kRuns, 1, [&](std::size_t first, std::size_t last) {
        std::size_t begin = runs.starts[first], end = runs.starts[last];
        std::size_t slots = runs.runEnd(last - 1) - (first << runs.shift);
        // Read in order when the ids touch most of the run's cache lines (two slots each), else id by id.
        bool dense = (end - begin) * 4 >= slots;
        if (dense) table.prefetchSlots(first << runs.shift, runs.runEnd(last - 1));
        std::size_t here = 0;
        for (std::size_t k = begin; k < end; ++k) {
            if (!dense && k + kLookAhead < end) table.prefetch(runs.items[k + kLookAhead].hash);
            auto [hash, i] = runs.items[k];
            if (const RowTable::Row* row = table.find(ids[i], hash)) {
                found[i] = *row;
                here += 1;
            }
        }
        counted += here;
    });
    foundCount = counted;
    return found;
}

}  // namespace

std::map<std::string, EmbeddingIndex::CandidateGroup> EmbeddingIndex::candidates(
    std::span<const std::string> ids, const std::optional<std::set<std::string>>& months) {
    std::vector<UUIDKey> keys;
    keys.reserve(ids.size());
    for (const std::string& id : ids)
        if (auto key = UUIDKey::of(id)) keys.push_back(*key);
    return candidates(keys, months);
}

std::map<std::string, EmbeddingIndex::CandidateGroup> EmbeddingIndex::candidates(
    std::span<const UUIDKey> ids, const std::optional<std::set<std::string>>& months) {
    std::lock_guard guard(actor_);
    std::map<std::string, CandidateGroup> groups;
    try {
        loadStats();
    } catch (const std::exception&) {
        return groups;
    }
    if (!stats_) return groups;
    std::vector<std::string> searched;
    if (months) {
        searched.assign(months->begin(), months->end());
    } else {
        try {
            searched = listMonths();
        } catch (const std::exception&) {
        }
    }
    for (const std::string& key : searched) {
        MonthIndex* index = nullptr;
        try {
            index = &loadIndex(key);
        } catch (const std::exception&) {
            continue;
        }
        const RowTable& table = rowTable(key, *index);
        if (table.empty()) continue;
        std::size_t foundCount = 0;
        auto found = findRows(pool_, table, ids, foundCount);
        if (foundCount == 0) continue;
        std::shared_ptr<const std::string> bytes = vectors(key, index->generation);
        auto available = std::int64_t(bytes->size());
        auto fits = [&](const std::optional<RowTable::Row>& row) {
            return row && EmbeddingIndex::vectorFits(row->offset, row->dimension, available);
        };
        // Counted per chunk of ids and model, then each chunk writes its rows where they go in id order.
        std::size_t models = table.modelCount();
        std::size_t chunks = (ids.size() + kIdChunk - 1) / kIdChunk;
        std::vector<std::size_t> places(chunks * models, 0);
        pool_.forChunks(ids.size(), kIdChunk, [&](std::size_t begin, std::size_t end) {
            std::size_t* counts = &places[begin / kIdChunk * models];
            for (std::size_t i = begin; i < end; ++i)
                if (fits(found[i])) counts[found[i]->model] += 1;
        });
        std::vector<CandidateGroup*> groupOf(models, nullptr);
        for (std::size_t model = 0; model < models; ++model) {
            std::size_t total = 0;
            for (std::size_t chunk = 0; chunk < chunks; ++chunk) total += places[chunk * models + model];
            if (total == 0) continue;
            CandidateGroup& group = groups[table.model(std::uint32_t(model))];
            group.months.push_back(bytes);
            std::size_t next = group.rows.size();
            group.rows.resize(next + total);
            for (std::size_t chunk = 0; chunk < chunks; ++chunk)
                next += std::exchange(places[chunk * models + model], next);
            groupOf[model] = &group;
        }
        const auto* data = reinterpret_cast<const unsigned char*>(bytes->data());
        pool_.forChunks(ids.size(), kIdChunk, [&](std::size_t begin, std::size_t end) {
            std::size_t* next = &places[begin / kIdChunk * models];
            for (std::size_t i = begin; i < end; ++i) {
                if (!fits(found[i])) continue;
                const RowTable::Row& row = *found[i];
                groupOf[row.model]->rows[next[row.model]++] = Candidate{ids[i], data + row.offset, row.dimension};
            }
        });
    }
    for (auto it = groups.begin(); it != groups.end();) {
        auto stats = stats_->find(it->first);
        if (stats == stats_->end() || stats->second.count < kMinimumStored) {
            it = groups.erase(it);
            continue;
        }
        Vector& mean = it->second.mean;
        mean.resize(stats->second.sum.size());
        for (std::size_t i = 0; i < mean.size(); ++i) mean[i] = float(stats->second.sum[i] / double(stats->second.count));
        ++it;
    }
    return groups;
}

EmbeddingIndex::Scores EmbeddingIndex::score(std::string_view question, const std::vector<std::string>& ids,
                                             const std::optional<std::set<std::string>>& months) {
    Scores scores;
    std::string trimmed(unicode::trimmed(question));
    if (trimmed.empty() || ids.empty()) return scores;
    std::vector<UUIDKey> keys = keysOf(pool_, ids);
    auto groups = candidates(keys, months);
    std::size_t total = 0;
    for (const auto& [model, group] : groups) total += group.rows.size();
    // Every row's score where it stands, then the few rows without one taken out.
    std::vector<Similarities::value_type> found(total);
    std::vector<unsigned char> scored(total, 0);
    std::atomic<bool> unscored{false};
    std::size_t placed = 0;
    for (const auto& [model, group] : groups) {
        auto vector = embedder_.embedQuestion(trimmed, model);
        if (!vector || vector->size() != group.mean.size()) continue;
        for (std::size_t i = 0; i < vector->size(); ++i) (*vector)[i] -= group.mean[i];
        Vector c = normalized(std::move(*vector));
        Similarities::value_type* out = found.data() + placed;
        unsigned char* outScored = scored.data() + placed;
        pool_.forChunks(group.rows.size(), kRowChunk, [&](std::size_t begin, std::size_t end) {
            bool missed = false;
            for (std::size_t i = begin; i < end; ++i) {
                const Candidate& row = group.rows[i];
                auto products = half_floats::centredProducts(row.vector, std::size_t(row.dimension), group.mean, c);
                float n = std::sqrt(products.ww);
                if (n > 0) {
                    out[i] = {row.id, double(products.cw / n)};
                    outScored[i] = 1;
                } else {
                    missed = true;
                }
            }
            if (missed) unscored = true;
        });
        placed += group.rows.size();
    }
    found.resize(placed);
    if (unscored) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < placed; ++i)
            if (scored[i]) found[kept++] = found[i];
        found.resize(kept);
    }
    // In row order, so a later month's row of the same id wins as before.
    scores.similarities = Similarities(std::move(found), pool_);
    return scores;
}

}  // namespace vesk
