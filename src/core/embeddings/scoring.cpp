// Scoring a question against stored vectors: the cosine between (question - mean) and
// (stored - mean) under the same model key.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>

#include "core/base/identifiers.h"
#include "core/embeddings/embedding_index.h"
#include "core/embeddings/half_floats.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

// A model key takes part only once this many vectors were stored under it.
constexpr std::int64_t kMinimumStored = 24;

// How many ids ahead their slot in a month's table, or their text, is read into the cache.
constexpr std::size_t kLookAhead = 16;

// Runs work(begin, end) over [0, count) in chunks that this thread and helper threads take in
// turn. A helper that starts after the last chunk was taken does nothing, so on a busy machine
// the caller never waits for threads that did not get to run; it waits only for chunks taken.
// The scoring arithmetic is bound by memory: two threads come close to what memory gives, and
// every further thread adds start-up and waiting on a loaded machine.
void inChunks(std::size_t count, const std::function<void(std::size_t, std::size_t)>& work) {
    constexpr std::size_t kChunk = 4096;
    constexpr std::size_t kThreads = 2;
    std::size_t chunks = (count + kChunk - 1) / kChunk;
    std::size_t threads = std::min({kThreads, std::size_t(std::max(1u, std::thread::hardware_concurrency())), chunks});
    if (threads <= 1) {
        work(0, count);
        return;
    }
    struct Shared {
        std::function<void(std::size_t, std::size_t)> work;
        std::size_t count = 0;
        std::atomic<std::size_t> next{0};
        std::atomic<std::size_t> finished{0};
    };
    auto shared = std::make_shared<Shared>(work, count);
    auto take = [](Shared& pool) {
        for (;;) {
            std::size_t begin = pool.next.fetch_add(kChunk);
            if (begin >= pool.count) return;
            std::size_t end = std::min(pool.count, begin + kChunk);
            pool.work(begin, end);
            if (pool.finished.fetch_add(end - begin) + (end - begin) == pool.count) pool.finished.notify_all();
        }
    };
    for (std::size_t i = 1; i < threads; ++i) {
        try {
            std::thread([shared, take] { take(*shared); }).detach();
        } catch (const std::system_error&) {
            break;  // no thread to spare
        }
    }
    take(*shared);
    for (std::size_t seen = shared->finished; seen < count; seen = shared->finished) shared->finished.wait(seen);
}

// The month's row of each id, or none; the lookups miss the cache, so chunks of them run side by side.
std::vector<std::optional<RowTable::Row>> findRows(const RowTable& table, std::span<const UUIDKey> ids) {
    std::vector<std::optional<RowTable::Row>> found(ids.size());
    inChunks(ids.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < std::min(begin + kLookAhead, end); ++i) table.prefetch(ids[i]);
        for (std::size_t i = begin; i < end; ++i) {
            if (i + kLookAhead < end) table.prefetch(ids[i + kLookAhead]);
            if (const RowTable::Row* row = table.find(ids[i])) found[i] = *row;
        }
    });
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
        std::shared_ptr<const std::string> bytes;
        std::vector<std::uint32_t> modelsHere;
        CandidateGroup* last = nullptr;
        std::optional<std::uint32_t> lastModel;
        auto found = findRows(table, ids);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const auto& row = found[i];
            if (!row) continue;
            if (!bytes) bytes = vectors(key, index->generation);
            if (!EmbeddingIndex::vectorFits(row->offset, row->dimension, std::int64_t(bytes->size()))) continue;
            if (lastModel != row->model) {
                last = &groups[table.model(row->model)];
                lastModel = row->model;
                if (last->rows.empty()) last->rows.reserve(ids.size());
                if (std::find(modelsHere.begin(), modelsHere.end(), row->model) == modelsHere.end()) {
                    modelsHere.push_back(row->model);
                    last->months.push_back(bytes);
                }
            }
            auto* vector = reinterpret_cast<const unsigned char*>(bytes->data()) + row->offset;
            last->rows.push_back(Candidate{ids[i], vector, row->dimension});
        }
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
    // Ids in canonical form go as they are; others are converted (or dropped when no UUID).
    std::vector<UUIDKey> keys;
    keys.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i + kLookAhead < ids.size()) __builtin_prefetch(ids[i + kLookAhead].data());
        auto key = UUIDKey::of(ids[i]);
        if (!key) {
            if (auto uuid = normalizedUUID(ids[i])) key = UUIDKey::of(*uuid);
        }
        if (key) keys.push_back(*key);
    }
    auto groups = candidates(keys, months);
    std::size_t total = 0;
    for (const auto& [model, group] : groups) total += group.rows.size();
    std::vector<Similarities::value_type> found;
    found.reserve(total);
    std::vector<std::optional<float>> similarities;
    for (const auto& [model, group] : groups) {
        auto vector = embedder_.embedQuestion(trimmed, model);
        if (!vector || vector->size() != group.mean.size()) continue;
        for (std::size_t i = 0; i < vector->size(); ++i) (*vector)[i] -= group.mean[i];
        Vector c = normalized(std::move(*vector));
        similarities.assign(group.rows.size(), std::nullopt);
        inChunks(group.rows.size(), [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                const Candidate& row = group.rows[i];
                auto products = half_floats::centredProducts(row.vector, std::size_t(row.dimension), group.mean, c);
                float n = std::sqrt(products.ww);
                if (n > 0) similarities[i] = products.cw / n;
            }
        });
        for (std::size_t i = 0; i < group.rows.size(); ++i)
            if (similarities[i]) found.emplace_back(group.rows[i].id, double(*similarities[i]));
    }
    // In row order, so a later month's row of the same id wins as before.
    scores.similarities = Similarities(std::move(found));
    return scores;
}

}  // namespace vesk
