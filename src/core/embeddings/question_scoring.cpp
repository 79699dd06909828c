#include "core/embeddings/question_scoring.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <utility>

#include "core/base/identifiers.h"
#include "core/embeddings/half_floats.h"
#include "core/embeddings/hash_runs.h"
#include "core/embeddings/month_files.h"

namespace vesk {
namespace {

// How many ids ahead their slot in a month's table, or their text, is read into the cache.
constexpr std::size_t kLookAhead = 16;

// Ids per chunk of lookups, and per chunk of a question (256 KB of 512-dimension vectors): small
// enough that a helper held up inside a chunk keeps the others waiting only briefly.
constexpr std::size_t kIdChunk = 2048;
constexpr std::size_t kShareChunk = 256;

using ModelQuestion = QuestionScoring::Model;

constexpr std::uint32_t kNoModel = UINT32_MAX;

// One month as a question reads it: `modelOf` numbers the table's models among those taking part.
struct MonthShare {
    const RowTable* table = nullptr;
    const unsigned char* data = nullptr;
    std::int64_t available = 0;
    std::vector<std::uint32_t> modelOf;
};

// A month's score of one asked id; model kNoModel when it has none.
struct MonthScore {
    UUIDKey id;
    float similarity = 0;
    std::uint32_t model = kNoModel;
};

// The key of an id in canonical form as it is, else converted; nothing for text without a UUID.
std::optional<UUIDKey> keyOf(const std::string& id) {
    if (auto key = UUIDKey::of(id)) return key;
    if (auto uuid = normalizedUUID(id)) return UUIDKey::of(*uuid);
    return std::nullopt;
}

// Looks up and scores the ids [begin, end) (at most kShareChunk) in one month, handing each score to
// `scored(i, key, row, model, similarity)` in id order. Three steps run a few ids apart: an id's key
// is made and its slot loaded, some ids later its row is found and its vector asked for, and some
// ids later again it is scored, each step finding the previous one's memory in the cache.
template <class Scored>
void scoreIds(const std::vector<std::string>& ids, std::size_t begin, std::size_t end, const MonthShare& month,
              std::span<const ModelQuestion> models, const Scored& scored) {
    constexpr std::size_t kFindAfter = 12, kScoreAfter = 4;
    std::array<UUIDKey, kShareChunk> keys;
    std::array<bool, kShareChunk> held;
    std::array<const RowTable::Row*, kShareChunk> rows;
    std::size_t count = end - begin;
    for (std::size_t step = 0; step < count + kFindAfter + kScoreAfter; ++step) {
        if (step < count) {
            std::size_t j = step;
            if (j + kLookAhead < count) __builtin_prefetch(ids[begin + j + kLookAhead].data());
            auto key = keyOf(ids[begin + j]);
            held[j] = bool(key);
            if (key) {
                keys[j] = *key;
                month.table->prefetch(*key);
            }
        }
        if (step >= kFindAfter && step - kFindAfter < count) {
            std::size_t j = step - kFindAfter;
            const RowTable::Row* row = held[j] ? month.table->find(keys[j]) : nullptr;
            bool usable = row && row->model < month.modelOf.size() && month.modelOf[row->model] != kNoModel &&
                          MonthFiles::vectorFits(row->offset, row->dimension, month.available);
            rows[j] = usable ? row : nullptr;
            if (usable) __builtin_prefetch(month.data + row->offset);
        }
        if (step >= kFindAfter + kScoreAfter) {
            std::size_t j = step - kFindAfter - kScoreAfter;
            const RowTable::Row* row = rows[j];
            if (!row) continue;
            const ModelQuestion& model = models[month.modelOf[row->model]];
            auto products = half_floats::centredProducts(month.data + row->offset, row->dimension, model.mean, model.c);
            float n = std::sqrt(products.ww);
            if (n > 0) scored(begin + j, keys[j], *row, month.modelOf[row->model], double(products.cw / n));
        }
    }
}

constexpr std::uint32_t kNotFound = UINT32_MAX;

// The entries of the ids found, the first of each id in order: `slots[i]` is the row slot entry i
// was scored from, kNotFound when its id had no score.
std::vector<Similarities::value_type> firstOfEach(std::vector<Similarities::value_type> found,
                                                  const std::vector<std::uint32_t>& slots, std::size_t slotCount) {
    std::vector<std::uint64_t> seen((slotCount + 63) / 64, 0);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < found.size(); ++i) {
        std::uint32_t slot = slots[i];
        if (slot == kNotFound) continue;
        std::uint64_t bit = std::uint64_t(1) << (slot & 63);
        if (seen[slot >> 6] & bit) continue;
        seen[slot >> 6] |= bit;
        if (kept != i) found[kept] = found[i];
        kept += 1;
    }
    found.resize(kept);
    return found;
}

}  // namespace

bool QuestionScoring::holdsAny(const RowTable& table, const std::vector<std::string>& ids) {
    for (const std::string& id : ids) {
        auto key = keyOf(id);
        if (key && table.find(*key)) return true;
    }
    return false;
}

// A long list is looked up run by run of the table's slots, each run by one thread, which then
// reads a small part of the table rather than all of it at random.
QuestionScoring::Found QuestionScoring::find(const RowTable& table, std::span<const UUIDKey> ids) {
    Found found{std::vector<std::optional<RowTable::Row>>(ids.size()), 0};
    if (ids.size() < kIdChunk || table.slotCount() < HashRuns::kRuns) {
        for (std::size_t i = 0; i < std::min(kLookAhead, ids.size()); ++i) table.prefetch(ids[i]);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (i + kLookAhead < ids.size()) table.prefetch(ids[i + kLookAhead]);
            if (const RowTable::Row* row = table.find(ids[i])) {
                found.rows[i] = *row;
                found.count += 1;
            }
        }
        return found;
    }
    std::atomic<std::size_t> counted{0};
    auto runs = HashRuns::of(pool_, ids.size(), table.slotCount(), [&](std::size_t i) { return ids[i].hash(); });
    pool_.forChunks(HashRuns::kRuns, 1, [&](std::size_t first, std::size_t last) {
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
                found.rows[i] = *row;
                here += 1;
            }
        }
        counted += here;
    });
    found.count = counted;
    return found;
}

void QuestionScoring::gather(std::span<const UUIDKey> ids, const Found& found, const Month& month, Groups& groups) {
    const RowTable& table = *month.table;
    auto available = std::int64_t(month.bytes->size());
    auto fits = [&](const std::optional<RowTable::Row>& row) {
        return row && MonthFiles::vectorFits(row->offset, row->dimension, available);
    };
    // Counted per chunk of ids and model, then each chunk writes its rows where they go in id order.
    std::size_t models = table.modelCount();
    std::size_t chunks = (ids.size() + kIdChunk - 1) / kIdChunk;
    std::vector<std::size_t> places(chunks * models, 0);
    pool_.forChunks(ids.size(), kIdChunk, [&](std::size_t begin, std::size_t end) {
        std::size_t* counts = &places[begin / kIdChunk * models];
        for (std::size_t i = begin; i < end; ++i)
            if (fits(found.rows[i])) counts[found.rows[i]->model] += 1;
    });
    std::vector<CandidateGroup*> groupOf(models, nullptr);
    for (std::size_t model = 0; model < models; ++model) {
        std::size_t total = 0;
        for (std::size_t chunk = 0; chunk < chunks; ++chunk) total += places[chunk * models + model];
        if (total == 0) continue;
        CandidateGroup& group = groups[table.model(std::uint32_t(model))];
        group.months.push_back(month.bytes);
        std::size_t next = group.rows.size();
        group.rows.resize(next + total);
        for (std::size_t chunk = 0; chunk < chunks; ++chunk)
            next += std::exchange(places[chunk * models + model], next);
        groupOf[model] = &group;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(month.bytes->data());
    pool_.forChunks(ids.size(), kIdChunk, [&](std::size_t begin, std::size_t end) {
        std::size_t* next = &places[begin / kIdChunk * models];
        for (std::size_t i = begin; i < end; ++i) {
            if (!fits(found.rows[i])) continue;
            const RowTable::Row& row = *found.rows[i];
            groupOf[row.model]->rows[next[row.model]++] = Candidate{ids[i], data + row.offset, row.dimension};
        }
    });
}

Similarities QuestionScoring::score(const std::vector<std::string>& ids, const std::vector<Month>& months,
                                    const Models& named) {
    // The models taking part in name order, the order of the answer's groups.
    std::vector<ModelQuestion> models;
    std::map<std::string, std::uint32_t> numbers;
    for (const auto& [name, model] : named) {
        numbers[name] = std::uint32_t(models.size());
        models.push_back(model);
    }
    if (models.empty() || ids.empty()) return {};
    std::vector<MonthShare> shares;
    for (const Month& month : months) {
        MonthShare& share = shares.emplace_back();
        share.table = month.table.get();
        share.data = reinterpret_cast<const unsigned char*>(month.bytes->data());
        share.available = std::int64_t(month.bytes->size());
        for (std::size_t model = 0; model < month.table->modelCount(); ++model) {
            auto number = numbers.find(month.table->model(std::uint32_t(model)));
            share.modelOf.push_back(number == numbers.end() ? kNoModel : number->second);
        }
    }
    std::size_t chunks = (ids.size() + kShareChunk - 1) / kShareChunk;
    if (shares.size() == 1 && models.size() == 1) {
        // One month, one model: each id's entry goes where the id stands, beside the slot of its row,
        // which tells an id asked again.
        const MonthShare& month = shares[0];
        std::vector<Similarities::value_type> found(ids.size());
        std::vector<std::uint32_t> slots(ids.size(), kNotFound);
        pool_.forChunks(ids.size(), kShareChunk, [&](std::size_t begin, std::size_t end) {
            scoreIds(
                ids, begin, end, month, models,
                [&](std::size_t i, const UUIDKey& key, const RowTable::Row& row, std::uint32_t, double similarity) {
                    found[i] = {key, similarity};
                    slots[i] = std::uint32_t(month.table->slotOf(row));
                });
        });
        return Similarities::ofDistinct(firstOfEach(std::move(found), slots, month.table->slotCount()));
    }
    // Each month's scores by id, counted per chunk and model; then placed by model, month and id.
    std::vector<std::vector<MonthScore>> monthScores(shares.size());
    std::vector<std::size_t> places(shares.size() * chunks * models.size(), 0);
    auto placeAt = [&](std::size_t month, std::size_t chunk, std::size_t model) -> std::size_t& {
        return places[(month * chunks + chunk) * models.size() + model];
    };
    for (std::size_t month = 0; month < shares.size(); ++month) {
        monthScores[month].resize(ids.size());
        MonthScore* out = monthScores[month].data();
        pool_.forChunks(ids.size(), kShareChunk, [&](std::size_t begin, std::size_t end) {
            std::size_t* counts = &placeAt(month, begin / kShareChunk, 0);
            scoreIds(
                ids, begin, end, shares[month], models,
                [&](std::size_t i, const UUIDKey& key, const RowTable::Row&, std::uint32_t model, double similarity) {
                    out[i] = {key, float(similarity), model};
                    counts[model] += 1;
                });
        });
    }
    std::size_t total = 0;
    for (std::size_t model = 0; model < models.size(); ++model)
        for (std::size_t month = 0; month < shares.size(); ++month)
            for (std::size_t chunk = 0; chunk < chunks; ++chunk)
                total += std::exchange(placeAt(month, chunk, model), total);
    std::vector<Similarities::value_type> found(total);
    pool_.forChunks(shares.size() * chunks, 1, [&](std::size_t first, std::size_t last) {
        for (std::size_t k = first; k < last; ++k) {
            std::size_t month = k / chunks, chunk = k % chunks;
            std::size_t* next = &placeAt(month, chunk, 0);
            const MonthScore* in = monthScores[month].data();
            for (std::size_t i = chunk * kShareChunk; i < std::min(ids.size(), (chunk + 1) * kShareChunk); ++i)
                if (in[i].model != kNoModel) found[next[in[i].model]++] = {in[i].id, double(in[i].similarity)};
        }
    });
    // In model, month and id order, so a later month's row of the same id wins as before.
    return Similarities(std::move(found), pool_);
}

}  // namespace vesk
